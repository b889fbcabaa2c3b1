#include "ClassApplet.h"

#include "AppletController.h"
#include "ClassDebug.h"
#include "CodePage.h"
#include "CurlLibrary.h"
#include "FallbackTrust.h"
#include "HeaderLines.h"
#include "InetPost.h"
#include "ReceivedAnswer.h"
#include "RedirectPolicy.h"
#include "TrimControls.h"
#include "UrlAddress.h"

#include <QThread>
#include <QUrl>

namespace {

constexpr long FallbackTimeoutSeconds = 60;
constexpr long FallbackMaxRedirects = 10;
// In place of libcurl's form type: a service framework may parse and consume a form body.
constexpr char ContentTypeLine[] = "Content-Type: application/octet-stream";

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

// libcurl's header callback, given one header line at a time: counts the blocks, each ended by
// an empty line.
std::size_t CountHeaderBlock(char* line, std::size_t size, std::size_t count, void* blocks)
{
    const std::size_t length = size * count;
    const QByteArrayView text(line, static_cast<qsizetype>(length));
    if (text == "\r\n" || text == "\n")
        ++*static_cast<int*>(blocks);
    return length;
}

// What libcurl's hook ahead of each request needs to tell the first request from a followed
// redirection, and to judge the redirection.
struct RedirectionCheck
{
    const CurlEntryPoints& curl;
    CURL* handle;
    QByteArray firstAddress;
    RedirectPolicy policy;
};

// libcurl's hook once the connection for a request is up and before the request goes out on
// it. libcurl has no hook of its own for the redirections it follows; it has this one, where
// the address being fetched is the redirection's, resolved.
int CheckRedirection(void* check, char*, char*, int, int)
{
    const RedirectionCheck& c = *static_cast<const RedirectionCheck*>(check);
    const char* address = nullptr;
    c.curl.easy_getinfo(c.handle, CURLINFO_EFFECTIVE_URL, &address);
    if (address && c.firstAddress == address)
        return CURL_PREREQFUNC_OK;
    return c.policy.Allows(QString::fromLatin1(address), QStringLiteral("Curl"))
               ? CURL_PREREQFUNC_OK
               : CURL_PREREQFUNC_ABORT;
}

// A stop asked of the thread that posts: a reading that was stopped sends nothing more.
bool StopRequested()
{
    return QThread::currentThread()->isInterruptionRequested();
}

// libcurl's progress hook, called often while data moves and about once a second while it
// waits: a stop ends the transfer.
int EndTransferOnStop(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return StopRequested() ? 1 : 0;
}

} // namespace

HelloAnswer TApplet::SendHelloMessage(const QString& url, const QByteArray& identity,
                                      const QString& atr)
{
    const QByteArrayList lines{
        TypeLine("HelloMessage"),
        VersionLine(),
        SizeLine(IdentityFileSizeLine, identity),
        AtrLine(ToAnsi(atr)),
    };
    QByteArray body = HttpPost(url, identity, lines);
    QString text = FromAnsi(body);
    return {std::move(body), std::move(text)};
}

bool TApplet::SendIdentityDataMessage(const QString& url, const QList<IdentityPart>& identityParts,
                                      const QByteArray& address, const QByteArray& photo,
                                      const QString& atr)
{
    QByteArrayList lines{TypeLine("IdentityDataMessage"), VersionLine()};
    QByteArray body;
    for (const IdentityPart& part : identityParts) {
        lines.append(SizeLine(part.sizeLine, part.file));
        body += part.file;
    }
    lines.append({SizeLine("X_APPLETPROTOCOL_ADDRESSFILESIZE", address),
                  SizeLine("X_APPLETPROTOCOL_PHOTOFILESIZE", photo), AtrLine(ToAnsi(atr))});
    return IsFinished(url, lines, body + address + photo);
}

bool TApplet::SendIdentityDataMessage(const QString& url, const QByteArray& identity,
                                      const QByteArray& address, const QByteArray& photo,
                                      const QString& atr)
{
    return SendIdentityDataMessage(url, {{IdentityFileSizeLine, identity}}, address, photo, atr);
}

bool TApplet::SendAuthenticationDataMessage(
    const QString& url, const QByteArray& identity, const QByteArray& address,
    const QByteArray& photo, const QByteArray& atr, const QByteArray& salt,
    const QByteArray& identitySignature, const QByteArray& addressSignature,
    const QByteArray& authenticationCertificate, const QByteArray& signatureValue,
    const QByteArray& nationalRegistryCertificate, const QByteArray& rootCaCertificate,
    const QByteArray& caCertificate, const QByteArray& signingCertificate)
{
    const QByteArrayList lines{
        TypeLine("AuthenticationDataMessage"),
        VersionLine(),
        SizeLine(IdentityFileSizeLine, identity),
        SizeLine("X_APPLETPROTOCOL_ADDRESSFILESIZE", address),
        SizeLine("X_APPLETPROTOCOL_PHOTOFILESIZE", photo),
        AtrLine(atr),
        SizeLine("X_APPLETPROTOCOL_ADDRESSSIGNATUREFILESIZE", addressSignature),
        SizeLine("X_APPLETPROTOCOL_IDENTITYSIGNATUREFILESIZE", identitySignature),
        SizeLine("X_APPLETPROTOCOL_AUTHNCERTFILESIZE", authenticationCertificate),
        SizeLine("X_APPLETPROTOCOL_ROOTCACERTFILESIZE", rootCaCertificate),
        SizeLine("X_APPLETPROTOCOL_CACERTFILESIZE", caCertificate),
        SizeLine("X_APPLETPROTOCOL_SIGNATUREVALUESIZE", signatureValue),
        SizeLine("X_APPLETPROTOCOL_SALTVALUESIZE", salt),
        SizeLine("X_APPLETPROTOCOL_SIGNCERTFILESIZE", signingCertificate),
        SizeLine("X_APPLETPROTOCOL_NATIONALREGISTRYCERTFILESIZE", nationalRegistryCertificate),
    };
    const QByteArray body = salt + signatureValue + authenticationCertificate + caCertificate +
                            rootCaCertificate + signingCertificate + identity + address + photo +
                            identitySignature + addressSignature + nationalRegistryCertificate;
    const UrlParts parts = SplitUrl(url);
    InetPost(*Controller, parts.Host, parts.Path, body, lines, ToAnsi(UserAgent), TrimmedCookie(),
             Headers, StatusCode, m_requests);
    return GetMessageType() == QLatin1String("FinishedMessage");
}

void TApplet::ConnectAhead(const QString& url)
{
    InetConnectAhead(*Controller, SplitUrl(url).Host, m_requests);
}

QString TApplet::GetMessageType() const
{
    return FromAnsi(HeaderValue("X-AppletProtocol-Type"));
}

QString TApplet::GetResponseHeaders() const
{
    QByteArray text;
    for (const QByteArray& line : Headers)
        text += line + "\r\n";
    return FromAnsi(text);
}

bool TApplet::IncludeAddress() const
{
    return FlagSet("X-AppletProtocol-IncludeAddress");
}

bool TApplet::IncludeIdentity() const
{
    return FlagSet("X-AppletProtocol-IncludeIdentity");
}

bool TApplet::IncludePhoto() const
{
    return FlagSet("X-AppletProtocol-IncludePhoto");
}

bool TApplet::IncludeIntegrityData() const
{
    return FlagSet("X-AppletProtocol-IncludeIntegrityData");
}

bool TApplet::RemoveCard() const
{
    return FlagSet("X-AppletProtocol-RemoveCard");
}

bool TApplet::IsAuthenticationRequest() const
{
    return GetMessageType() == QLatin1String("AuthenticationRequestMessage");
}

QByteArray TApplet::HttpPost(const QString& url, const QByteArray& body,
                             const QByteArrayList& extraHeaders)
{
    const UrlParts parts = SplitUrl(url);
    const QByteArray userAgent = ToAnsi(UserAgent);
    const QByteArray cookie = TrimmedCookie();
    const std::optional<QByteArray> answer =
        InetPost(*Controller, parts.Host, parts.Path, body, extraHeaders, userAgent, cookie,
                 Headers, StatusCode, m_requests);
    if (answer)
        return *answer;
    if (StopRequested())
        return {};
    DebugLog(QStringLiteral("sslInet Failed, trying Curl"));
    return CurlPost(url, body, userAgent, cookie, extraHeaders);
}

QByteArray TApplet::CurlPost(const QString& url, const QByteArray& body,
                             const QByteArray& userAgent, const QByteArray& cookie,
                             const QByteArrayList& extraHeaders)
{
    ReceiveBuffer.clear();
    const CurlEntryPoints* curl = Curl();
    if (!curl)
        return {};

    curl_slist* lines = nullptr;
    for (const QByteArray& line : extraHeaders)
        lines = curl->slist_append(lines, WithoutLineBreaks(line).constData());
    lines = curl->slist_append(lines, ContentTypeLine);
    int headerBlocks = 0;
    if (CURL* handle = curl->easy_init()) {
        // libcurl gets the address as QUrl reads it, the reading the origin policy checked, in
        // ASCII: given the page's text, it would convert a host's non-ASCII characters from the
        // locale's code set and could reach another name.
        const QByteArray address = QUrl(url, QUrl::StrictMode).toEncoded();
        const FallbackTrust trust;
        const QByteArray agent = WithoutLineBreaks(userAgent);
        const QByteArray cookieText = WithoutLineBreaks(cookie);
        const RedirectionCheck redirections{*curl, handle, address,
                                            RedirectPolicy(QString::fromLatin1(address))};
        curl->easy_setopt(handle, CURLOPT_URL, address.constData());
        curl->easy_setopt(handle, CURLOPT_PREREQDATA, &redirections);
        // A libcurl without the hook follows no redirection at all.
        const bool checked =
            curl->easy_setopt(handle, CURLOPT_PREREQFUNCTION, &CheckRedirection) == CURLE_OK;
        curl->easy_setopt(handle, CURLOPT_FOLLOWLOCATION, checked ? 1L : 0L);
        curl->easy_setopt(handle, CURLOPT_WRITEDATA, this);
        curl->easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlWrite);
        curl->easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        trust.Apply(*curl, handle);
        curl->easy_setopt(handle, CURLOPT_AUTOREFERER, 1L);
        curl->easy_setopt(handle, CURLOPT_MAXREDIRS, FallbackMaxRedirects);
        curl->easy_setopt(handle, CURLOPT_TIMEOUT, FallbackTimeoutSeconds);
        curl->easy_setopt(handle, CURLOPT_POST, 1L);
        curl->easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl->easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
        curl->easy_setopt(handle, CURLOPT_USERAGENT, agent.constData());
        curl->easy_setopt(handle, CURLOPT_COOKIE, cookieText.constData());
        curl->easy_setopt(handle, CURLOPT_HTTPHEADER, lines);
        curl->easy_setopt(handle, CURLOPT_HEADER, 1L);
        curl->easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CountHeaderBlock);
        curl->easy_setopt(handle, CURLOPT_HEADERDATA, &headerBlocks);
        // Card data never leaves by another protocol, not even after a redirection.
        curl->easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl->easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // The program has several threads; without this a time-out would use signals.
        curl->easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl->easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &EndTransferOnStop);
        curl->easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl->easy_perform(handle);
        curl->easy_cleanup(handle);
    }
    curl->slist_free_all(lines);
    return SplitReceived(ReceiveBuffer, headerBlocks, Headers);
}

QByteArray TApplet::TrimmedCookie() const
{
    return ToAnsi(TrimControls(Controller->GetCookie()));
}

QByteArray TApplet::HeaderValue(const QByteArray& name) const
{
    const QString wanted = FromAnsi(name);
    for (const QByteArray& line : Headers) {
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0 && FromAnsi(line.left(equals)).compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

bool TApplet::FlagSet(const QByteArray& name) const
{
    return HeaderValue(name) == "True";
}

bool TApplet::IsFinished(const QString& url, const QByteArrayList& lines, const QByteArray& body)
{
    HttpPost(url, body, lines);
    return GetMessageType() == QLatin1String("FinishedMessage");
}

extern "C" std::size_t CurlWrite(char* data, std::size_t size, std::size_t count, void* applet)
{
    const std::size_t length = size * count;
    const QByteArrayView chunk(data, static_cast<qsizetype>(length));
    const qsizetype zero = chunk.indexOf('\0');
    static_cast<TApplet*>(applet)->ReceiveBuffer += zero >= 0 ? chunk.first(zero) : chunk;
    return length;
}
