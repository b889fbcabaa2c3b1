#pragma once

#include "HttpServer.h"

#include <QString>

#include <mutex>
#include <string>
#include <vector>

// The service counterpart's HTTP server on one address and port, in this process, giving
// the answer a test sets to every request and recording what it received.
class TestService
{
public:
    // TLS with the test PKI's service certificate, unless plain; certificateFile and keyFile
    // replace that certificate.
    TestService(const std::string& address, unsigned short port, bool plain = false,
                const std::string& certificateFile = {}, const std::string& keyFile = {});
    ~TestService();

    void SetAnswer(HttpAnswer answer);
    std::vector<RecordedRequest> Requests() const;
    std::size_t ConnectionsAccepted() const;

private:
    HttpAnswer CurrentAnswer() const;

    mutable std::mutex m_lock;
    HttpAnswer m_answer;
    RequestLog m_log;
    HttpServer m_server;
};

// The test PKI's folder and files in it.
QString PkiFile(const QString& name);

// An answer of status 200 with these header lines and body.
HttpAnswer Answer(std::vector<HeaderLine> headers, std::string body = {});
