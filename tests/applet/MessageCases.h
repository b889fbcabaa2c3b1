#pragma once

#include "ClassApplet.h"
#include "HttpAnswer.h"
#include "RecordedRequest.h"

#include <QByteArrayList>

#include <functional>
#include <string>
#include <vector>

// One applet protocol message as a test sends it, with the protocol header lines and the
// body it must put on the wire.
struct MessageCase
{
    const char* name;
    std::function<void(TApplet&, const QString& url)> send;
    std::vector<std::string> protocolLines;
    std::string body;
};

// The hello, identity data and extended identity data messages, built from distinct card
// files (an empty photo among them) and an ATR with blanks around it.
std::vector<MessageCase> FallbackCapableMessages();

// Those three and the authentication data message.
std::vector<MessageCase> AllMessages();

// The request's header lines, each as it came over the wire.
std::vector<std::string> HeaderLines(const RecordedRequest& request);

// The position of needle as a contiguous run inside lines; -1 when it is not there.
long FindRun(const std::vector<std::string>& lines, const std::vector<std::string>& needle);

// Answer headers that both clients must read alike: the header lines the service sends, the
// answer's header lines they give (each value whole, a comma in it or not) and the message
// type.
struct AnswerHeaderCase
{
    const char* name;
    std::vector<HeaderLine> headers;
    QByteArrayList lines;
    const char* messageType;
};

std::vector<AnswerHeaderCase> AnswerHeaderCases();

class TestService;

// Has the service answer a hello with each case's headers, and checks what the client read.
void ExpectAnswerHeaderCasesRead(TApplet& applet, TestService& service, const QString& serviceUrl);
