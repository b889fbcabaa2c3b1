#include "InetPost.h"

#include "AppletController.h"
#include "BundleTrust.h"
#include "ClassDebug.h"
#include "CodePage.h"
#include "HeaderLines.h"
#include "InstallationSettings.h"
#include "ReceivedAnswer.h"
#include "RedirectPolicy.h"
#include "SystemMessage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace {

constexpr int AnswerDeadlineMs = 60 * 1000;
constexpr qsizetype HeaderBlockLimit = 10240;

// The scheme of the request that Qt makes for a connection opened ahead.
constexpr QLatin1StringView AheadScheme("preconnect-https");

// Per manager rather than the process-wide default, which the browser sets to its own proxy.
// A connection opened ahead asks for the proxy of the request that will take it.
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (query.url().scheme() != AheadScheme)
            return systemProxyForQuery(query);
        QUrl url = query.url();
        url.setScheme(QStringLiteral("https"));
        return systemProxyForQuery(QNetworkProxyQuery(url, query.queryType()));
    }
};

void LogFailure(const QString& call, QString text, quint32 code)
{
    while (!text.isEmpty() && (text.back() <= QLatin1Char(' ') || text.back() == QLatin1Char('.')))
        text.chop(1);
    DebugLog(call + QStringLiteral(" failed: ") + text + QLatin1Char(' ') + HexCode(code));
}

QByteArrayList FixedLines(const QByteArray& host, const QByteArray& userAgent,
                          const QByteArray& cookie)
{
    // Qt takes an empty User-Agent for a missing one and sends its own at the end of the
    // block; a lone blank is an empty value to the receiver and keeps the line in its place.
    const QByteArray agent = WithoutLineBreaks(userAgent);
    return {
        "Host: " + host,
        "User-Agent: " + (agent.isEmpty() ? QByteArray(" ") : agent),
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
        "Accept-Language: fr,fr-fr;q=0.5",
        "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7",
        "Keep-Alive: 300",
        "Connection: keep-alive",
        "Cookie: " + cookie,
    };
}

// Adds one "Name: value" line; a line set later of the same name would replace it.
void AddLine(QNetworkRequest& request, const QByteArray& line)
{
    const QByteArray safe = WithoutLineBreaks(line);
    const qsizetype colon = safe.indexOf(':');
    QByteArray value = colon < 0 ? QByteArray() : safe.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    request.setRawHeader(colon < 0 ? safe : safe.left(colon), value);
}

// Qt loads its TLS backend and reads the ciphers of its default configuration at the first
// secure connection. When the application object is made, that is off the first reading's path.
void PrepareTls()
{
    QSslConfiguration::defaultConfiguration();
}
Q_COREAPP_STARTUP_FUNCTION(PrepareTls)

// The system's proxy library loads its modules and reads its sources at its first question.
// Asked once on a pool thread at the start, where a slow source keeps nobody waiting; the
// application waits for the pool's work before it ends.
void PrepareSystemProxy()
{
    QThreadPool::globalInstance()->start([] {
        SystemProxyFactory().queryProxy(
            QNetworkProxyQuery(QUrl(QStringLiteral("https://localhost/"))));
    });
}
Q_COREAPP_STARTUP_FUNCTION(PrepareSystemProxy)

// The installation's authorities are read on a pool thread at the start too: parsing them is
// OpenSSL's first decoding of a certificate in the process, the dearest, and would otherwise
// fall on the first request's check.
void PrepareBundleTrust()
{
    QThreadPool::globalInstance()->start([] { ReadBundleAhead(InstallationSettings::CaBundle()); });
}
Q_COREAPP_STARTUP_FUNCTION(PrepareBundleTrust)

// The system's authorities are left to Qt, which looks them up in the system's folder by
// hash while the configuration's list of authorities is untouched: loading them all would take
// longer than a whole card reading.
QSslConfiguration TlsConfiguration(const TlsSession& session, const QString& host)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (session.host == host)
        tls.setSessionTicket(session.ticket);
    return tls;
}

// The installation's CaBundle is trusted beside the system's store: a chain that the system
// does not know goes on when the bundle vouches for it and for the host, and nothing else
// that Qt found wrong with it is forgiven. The host is the one of the connection in question:
// after a followed redirection, the redirection's. A refused chain is logged with all that was
// wrong: the reply's error names only the first, which for a bundle's certificate out of date
// is merely that the system does not know its issuer. Asked for the manager's connections, the
// one opened ahead with them.
void TrustTheInstallationsAuthorities(QNetworkAccessManager& manager)
{
    QObject::connect(&manager, &QNetworkAccessManager::sslErrors, &manager,
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                         if (OnlyTheIssuerIsUntrusted(errors) &&
                             BundleVouchesFor(InstallationSettings::CaBundle(),
                                              reply->sslConfiguration().peerCertificateChain(),
                                              reply->url().host(QUrl::FullyEncoded))) {
                             reply->ignoreSslErrors(errors);
                             return;
                         }
                         QStringList texts;
                         for (const QSslError& error : errors)
                             texts.append(error.errorString());
                         DebugLog(QStringLiteral("Server certificate refused: ") +
                                  texts.join(QStringLiteral("; ")));
                     });
}

// A manager for one of the card's requests, checking its servers as every request's are.
QNetworkAccessManager& NewTrustingManager(CardRequests& card)
{
    QNetworkAccessManager& manager = card.NewManager();
    TrustTheInstallationsAuthorities(manager);
    return manager;
}

void ChooseProxy(QNetworkAccessManager& manager, const AppletController& controller)
{
    const QString login = controller.GetProxyLogin();
    if (login.isEmpty()) {
        manager.setProxyFactory(new SystemProxyFactory);
        return;
    }
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, InstallationSettings::ProxyHost(),
                                   InstallationSettings::ProxyPort, login,
                                   controller.GetProxyPassword()));
}

// The card data and the cookie go again to wherever a redirection points, so a refused one
// ends the exchange.
void FollowOnlyAllowedRedirections(QNetworkReply& reply, const RedirectPolicy& policy)
{
    QObject::connect(&reply, &QNetworkReply::redirected, &reply, [&reply, &policy](const QUrl& to) {
        if (policy.Allows(to.toString(QUrl::FullyEncoded), QStringLiteral("InetPost")))
            emit reply.redirectAllowed();
        else
            reply.abort();
    });
}

void WaitForAnswer(QNetworkReply& reply)
{
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &reply, &QNetworkReply::abort);
    deadline.start(AnswerDeadlineMs);
    if (!reply.isFinished())
        loop.exec();
}

} // namespace

CardRequests::CardRequests() = default;
CardRequests::CardRequests(CardRequests&&) noexcept = default;
CardRequests::~CardRequests() = default;

QNetworkAccessManager& CardRequests::NewManager()
{
    return *m_managers.emplace_back(std::make_unique<QNetworkAccessManager>());
}

void CardRequests::SetAhead(QNetworkAccessManager& manager, const QString& host)
{
    m_ahead = &manager;
    m_aheadHost = host;
}

QNetworkAccessManager* CardRequests::TakeAhead(const QString& host)
{
    QNetworkAccessManager* manager = host == m_aheadHost ? m_ahead : nullptr;
    m_ahead = nullptr;
    return manager;
}

std::optional<QByteArray> InetPost(const AppletController& controller, const QString& host,
                                   const QString& path, const QByteArray& body,
                                   const QByteArrayList& extraHeaders, const QByteArray& userAgent,
                                   const QByteArray& cookie, QByteArrayList& headers,
                                   qint32& statusCode, CardRequests& card)
{
    // The path is parsed under a stand-in host, so that its query and fragment come apart
    // as they would in the full URL; the real host must then be a host name, with no port.
    QUrl url(QStringLiteral("https://localhost") + path);
    url.setHost(host, QUrl::StrictMode);
    // The Host line names the host connected to, in ASCII, however the page spelled it: the
    // name after IDNA, an address such as "0x7f000001" as the address it stands for.
    const QByteArray hostLine = url.authority(QUrl::FullyEncoded).toLatin1();
    url.setPort(443);
    // An invalid host name leaves the URL with none.
    if (url.host().isEmpty()) {
        LogFailure(QStringLiteral("InternetConnect"), QStringLiteral("Invalid server name ") + host,
                   QNetworkReply::HostNotFoundError);
        return std::nullopt;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(TlsConfiguration(card.tlsSession, url.host()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    for (const QByteArray& line : FixedLines(hostLine, userAgent, cookie) + extraHeaders)
        AddLine(request, line);
    // The body is the card's bytes, not a form, which a service framework may parse and
    // consume; without a type Qt would send one of a form, with a warning on every request.
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/octet-stream"));

    QNetworkAccessManager* ahead = card.TakeAhead(url.host());
    QNetworkAccessManager& manager = ahead ? *ahead : NewTrustingManager(card);
    // Chosen again for a connection opened ahead: when the login changed meanwhile, Qt keeps
    // that connection for its old proxy and opens another.
    ChooseProxy(manager, controller);
    const std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    const RedirectPolicy redirects(url.toString(QUrl::FullyEncoded));
    FollowOnlyAllowedRedirections(*reply, redirects);
    WaitForAnswer(*reply);

    // An answer of any status was delivered; without a status line nothing was.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        LogFailure(QStringLiteral("HTTPSendRequest"), reply->errorString(), reply->error());
        return std::nullopt;
    }
    // The session is the last connection's, which a redirection may have taken elsewhere.
    card.tlsSession = {reply->url().host(), reply->sslConfiguration().sessionTicket()};
    statusCode = status.toInt();
    const QByteArray block = RebuiltHeaderBlock(
        statusCode, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
        reply->rawHeaderPairs());
    if (block.size() <= HeaderBlockLimit)
        headers = HeaderList(block);

    // What arrived before a failure in the middle of the body still counts. A refused
    // redirection is closed: its answer has no body.
    QByteArray answer = reply->isOpen() ? reply->readAll() : QByteArray();
    const qsizetype zero = answer.indexOf('\0');
    if (zero >= 0)
        answer.truncate(zero);
    return answer;
}

void InetConnectAhead(const AppletController& controller, const QString& host, CardRequests& card)
{
    QUrl url;
    url.setHost(host, QUrl::StrictMode);
    if (url.host().isEmpty())
        return;
    QNetworkAccessManager& manager = NewTrustingManager(card);
    ChooseProxy(manager, controller);
    manager.connectToHostEncrypted(url.host(), 443, TlsConfiguration(card.tlsSession, url.host()));
    card.SetAhead(manager, url.host());
}
