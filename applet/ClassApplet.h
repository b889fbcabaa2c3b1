#pragma once

#include "InetPost.h"
#include "ServiceAnswer.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <optional>

class AppletController;

// The protocol's messages, each with the card's files it carries whole.

struct HelloMessage
{
    QByteArray identity;
    QString atr;
};

// A file of the identity-data message that comes before the address, and the size line that
// names it there.
struct IdentityPart
{
    QByteArray sizeLine;
    QByteArray file;
};

// The identity parts lead, in their order, each named by its own size line; the address and
// the photo follow.
struct IdentityDataMessage
{
    QList<IdentityPart> identityParts;
    QByteArray address;
    QByteArray photo;
    QString atr;
};

// The identity parts of the message's plain form: the identity file alone.
QList<IdentityPart> PlainIdentity(const QByteArray& identity);

// The header lines and the body name the parts in orders of their own.
struct AuthenticationDataMessage
{
    QByteArray identity;
    QByteArray address;
    QByteArray photo;
    QByteArray atr; // in the system's 8-bit code set
    QByteArray salt;
    QByteArray identitySignature;
    QByteArray addressSignature;
    QByteArray authenticationCertificate;
    QByteArray signatureValue;
    QByteArray nationalRegistryCertificate;
    QByteArray rootCaCertificate;
    QByteArray caCertificate;
    QByteArray signingCertificate;
};

// The applet protocol client of one card: builds the protocol's requests from the card's
// files and posts them to the service; each send answers with what the service answered.
// One worker thread uses it; each request blocks that thread until its answer is in.
class TApplet
{
public:
    // The controller gives the cookie of each request and the proxy account; the user agent
    // goes with every request.
    TApplet(const AppletController& controller, QString userAgent);

    // Opens the connection for the card's next message to url while the caller goes on; that
    // message then goes over it.
    void ConnectAhead(const QString& url);

    // When the service asks for an authentication, the answer's body is the challenge that the
    // card signs.
    ServiceAnswer SendHelloMessage(const QString& url, const HelloMessage& message);
    ServiceAnswer SendIdentityDataMessage(const QString& url, const IdentityDataMessage& message);
    // Sent through the primary client only: card data that it could not deliver is not sent
    // again another way.
    ServiceAnswer SendAuthenticationDataMessage(const QString& url,
                                                const AuthenticationDataMessage& message);

private:
    // Posts through the primary client and, when that gets no answer, logs
    // "sslInet Failed, trying Curl" and posts through the fallback.
    ServiceAnswer HttpPost(const QString& url, const QByteArray& body,
                           const QByteArrayList& extraHeaders);
    TransportRequest Request(const QString& url, const QByteArray& body,
                             const QByteArrayList& extraHeaders) const;
    // The answer as the questions see it: what a client read of it replaces the last answer's
    // status and headers, and what it could not read, or no answer at all, leaves them.
    ServiceAnswer Received(std::optional<TransportAnswer> answer);

    const AppletController& m_controller;
    const QString m_userAgent;
    qint32 m_statusCode = 0;
    QByteArrayList m_headers;
    CardRequests m_requests;
};
