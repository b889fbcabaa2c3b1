#pragma once

#include "InetPost.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <cstddef>

class AppletController;

// The body of the service's answer to a hello: its bytes as received, which the card signs as
// the challenge, and the same converted from the system's 8-bit text.
struct HelloAnswer
{
    QByteArray bytes;
    QString text;
};

// A file of the identity-data message that comes before the address, and the size line that
// names it there.
struct IdentityPart
{
    QByteArray sizeLine;
    QByteArray file;
};

// The applet protocol client of one card: builds the protocol's requests from the card's
// files, posts them to the service and answers questions about the service's last answer.
// One worker thread uses it; each request blocks that thread until its answer is in.
class TApplet
{
public:
    QString UserAgent;
    qint32 StatusCode = 0;
    QByteArrayList Headers; // the last answer's header lines, as name=value lines
    AppletController* Controller = nullptr;
    QByteArray ReceiveBuffer; // what the fallback client received for the current request

    // Opens the connection for the card's next message to url while the caller goes on; that
    // message then goes over it.
    void ConnectAhead(const QString& url);

    HelloAnswer SendHelloMessage(const QString& url, const QByteArray& identity,
                                 const QString& atr);

    // True when the service answers with a "FinishedMessage". The identity parts lead, in
    // their order, each named by its own size line; the address and the photo follow.
    bool SendIdentityDataMessage(const QString& url, const QList<IdentityPart>& identityParts,
                                 const QByteArray& address, const QByteArray& photo,
                                 const QString& atr);
    // The message with the identity file as its one identity part.
    bool SendIdentityDataMessage(const QString& url, const QByteArray& identity,
                                 const QByteArray& address, const QByteArray& photo,
                                 const QString& atr);
    // Sent through the primary client only: card data that it could not deliver is not sent
    // again another way.
    bool SendAuthenticationDataMessage(
        const QString& url, const QByteArray& identity, const QByteArray& address,
        const QByteArray& photo, const QByteArray& atr, const QByteArray& salt,
        const QByteArray& identitySignature, const QByteArray& addressSignature,
        const QByteArray& authenticationCertificate, const QByteArray& signatureValue,
        const QByteArray& nationalRegistryCertificate, const QByteArray& rootCaCertificate,
        const QByteArray& caCertificate, const QByteArray& signingCertificate);

    // The value of X-AppletProtocol-Type in the last answer; empty when it has none.
    QString GetMessageType() const;
    // Every line of Headers followed by CR LF.
    QString GetResponseHeaders() const;
    // Whether the last answer sets the flag: its value is exactly "True".
    bool IncludeAddress() const;
    bool IncludeIdentity() const;
    bool IncludePhoto() const;
    bool IncludeIntegrityData() const;
    bool RemoveCard() const;
    bool IsAuthenticationRequest() const;

    // Posts through the primary client and, when that gets no answer, logs
    // "sslInet Failed, trying Curl" and posts through the fallback.
    QByteArray HttpPost(const QString& url, const QByteArray& body,
                        const QByteArrayList& extraHeaders);

    // The fallback client, over libcurl; follows the URL's own scheme (HTTP or HTTPS only)
    // and port, and a redirection only where RedirectPolicy allows it. Without libcurl it
    // answers nothing at once and leaves Headers as it was; otherwise Headers becomes the
    // final answer's header block, past any interim answer or followed redirection (a refused
    // redirection is the final answer), and the body is what follows it.
    QByteArray CurlPost(const QString& url, const QByteArray& body, const QByteArray& userAgent,
                        const QByteArray& cookie, const QByteArrayList& extraHeaders);

private:
    QByteArray TrimmedCookie() const;
    QByteArray HeaderValue(const QByteArray& name) const;
    bool FlagSet(const QByteArray& name) const;
    bool IsFinished(const QString& url, const QByteArrayList& lines, const QByteArray& body);

    CardRequests m_requests;
};

// libcurl's write callback: appends the chunk, up to a zero byte in it, to the ReceiveBuffer
// of the TApplet given as its user pointer, and reports the whole chunk consumed.
extern "C" std::size_t CurlWrite(char* data, std::size_t size, std::size_t count, void* applet);
