#include "ClassApplet.h"

#include "AppletController.h"
#include "ClassDebug.h"
#include "CodePage.h"
#include "CurlPost.h"
#include "TrimControls.h"
#include "UrlAddress.h"

#include <QThread>

namespace {

constexpr char IdentityFileSizeLine[] = "X_APPLETPROTOCOL_IDENTITYFILESIZE";

QByteArray Line(const QByteArray& name, const QByteArray& value)
{
    return name + ": " + value;
}

QByteArray SizeLine(const QByteArray& name, const QByteArray& file)
{
    return Line(name, QByteArray::number(file.size()));
}

QByteArray TypeLine(const char* type)
{
    return Line("X_APPLETPROTOCOL_TYPE", type);
}

QByteArray VersionLine()
{
    return Line("X_APPLETPROTOCOL_VERSION", "1");
}

QByteArray AtrLine(const QByteArray& atr)
{
    return Line("X_APPLETPROTOCOL_CARDATR", TrimControls(atr));
}

} // namespace

QList<IdentityPart> PlainIdentity(const QByteArray& identity)
{
    return {{IdentityFileSizeLine, identity}};
}

TApplet::TApplet(const AppletController& controller, QString userAgent)
    : m_controller(controller)
    , m_userAgent(std::move(userAgent))
{}

void TApplet::ConnectAhead(const QString& url)
{
    InetConnectAhead(m_controller, SplitUrl(url).Host, m_requests);
}

ServiceAnswer TApplet::SendHelloMessage(const QString& url, const HelloMessage& message)
{
    const QByteArrayList lines{
        TypeLine("HelloMessage"),
        VersionLine(),
        SizeLine(IdentityFileSizeLine, message.identity),
        AtrLine(ToAnsi(message.atr)),
    };
    return HttpPost(url, message.identity, lines);
}

ServiceAnswer TApplet::SendIdentityDataMessage(const QString& url,
                                               const IdentityDataMessage& message)
{
    QByteArrayList lines{TypeLine("IdentityDataMessage"), VersionLine()};
    QByteArray body;
    for (const IdentityPart& part : message.identityParts) {
        lines.append(SizeLine(part.sizeLine, part.file));
        body += part.file;
    }
    lines.append({SizeLine("X_APPLETPROTOCOL_ADDRESSFILESIZE", message.address),
                  SizeLine("X_APPLETPROTOCOL_PHOTOFILESIZE", message.photo),
                  AtrLine(ToAnsi(message.atr))});
    return HttpPost(url, body + message.address + message.photo, lines);
}

ServiceAnswer TApplet::SendAuthenticationDataMessage(const QString& url,
                                                     const AuthenticationDataMessage& m)
{
    const QByteArrayList lines{
        TypeLine("AuthenticationDataMessage"),
        VersionLine(),
        SizeLine(IdentityFileSizeLine, m.identity),
        SizeLine("X_APPLETPROTOCOL_ADDRESSFILESIZE", m.address),
        SizeLine("X_APPLETPROTOCOL_PHOTOFILESIZE", m.photo),
        AtrLine(m.atr),
        SizeLine("X_APPLETPROTOCOL_ADDRESSSIGNATUREFILESIZE", m.addressSignature),
        SizeLine("X_APPLETPROTOCOL_IDENTITYSIGNATUREFILESIZE", m.identitySignature),
        SizeLine("X_APPLETPROTOCOL_AUTHNCERTFILESIZE", m.authenticationCertificate),
        SizeLine("X_APPLETPROTOCOL_ROOTCACERTFILESIZE", m.rootCaCertificate),
        SizeLine("X_APPLETPROTOCOL_CACERTFILESIZE", m.caCertificate),
        SizeLine("X_APPLETPROTOCOL_SIGNATUREVALUESIZE", m.signatureValue),
        SizeLine("X_APPLETPROTOCOL_SALTVALUESIZE", m.salt),
        SizeLine("X_APPLETPROTOCOL_SIGNCERTFILESIZE", m.signingCertificate),
        SizeLine("X_APPLETPROTOCOL_NATIONALREGISTRYCERTFILESIZE", m.nationalRegistryCertificate),
    };
    const QByteArray body = m.salt + m.signatureValue + m.authenticationCertificate +
                            m.caCertificate + m.rootCaCertificate + m.signingCertificate +
                            m.identity + m.address + m.photo + m.identitySignature +
                            m.addressSignature + m.nationalRegistryCertificate;
    return Received(InetPost(m_controller, Request(url, body, lines), m_requests));
}

ServiceAnswer TApplet::HttpPost(const QString& url, const QByteArray& body,
                                const QByteArrayList& extraHeaders)
{
    const TransportRequest request = Request(url, body, extraHeaders);
    std::optional<TransportAnswer> answer = InetPost(m_controller, request, m_requests);
    // A reading that was stopped sends nothing more.
    if (!answer && !QThread::currentThread()->isInterruptionRequested()) {
        DebugLog(QStringLiteral("sslInet Failed, trying Curl"));
        answer = CurlPost(request);
    }
    return Received(std::move(answer));
}

TransportRequest TApplet::Request(const QString& url, const QByteArray& body,
                                  const QByteArrayList& extraHeaders) const
{
    return {url, body, extraHeaders, ToAnsi(m_userAgent),
            ToAnsi(TrimControls(m_controller.GetCookie()))};
}

ServiceAnswer TApplet::Received(std::optional<TransportAnswer> answer)
{
    if (!answer)
        return {m_statusCode, m_headers, {}};
    if (answer->statusCode)
        m_statusCode = *answer->statusCode;
    if (answer->headers)
        m_headers = std::move(*answer->headers);
    return {m_statusCode, m_headers, std::move(answer->body)};
}
