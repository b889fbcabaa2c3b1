#include "InetPost.h"

#include "AppletController.h"
#include "BundleTrust.h"
#include "CardNetwork.h"
#include "ClassDebug.h"
#include "CodePage.h"
#include "HeaderLines.h"
#include "InstallationSettings.h"
#include "ReceivedAnswer.h"
#include "RedirectPolicy.h"
#include "SystemMessage.h"
#include "UrlAddress.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr int AnswerDeadlineMs = 60 * 1000;
constexpr qsizetype HeaderBlockLimit = 10240;
constexpr int HttpsPort = 443;
// As many as Qt's own following of redirections allowed.
constexpr int MaxRedirections = 50;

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
// longer than a whole card reading. A configuration of its own for each connection: Qt would
// offer a configuration's session ticket to whichever server the configuration's request
// reaches.
QSslConfiguration TlsConfiguration(const TlsSession& session, const QUrl& server)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (session.host == server.host() && session.port == server.port(HttpsPort))
        tls.setSessionTicket(session.ticket);
    return tls;
}

// The Host line names the host connected to, in ASCII, however the page or a redirection
// spelled it: the name after IDNA, an address such as "0x7f000001" as the address it stands
// for; and its port, unless it is https's own.
QByteArray HostLine(const QUrl& server)
{
    QUrl authority;
    authority.setHost(server.host(QUrl::FullyEncoded));
    if (server.port(HttpsPort) != HttpsPort)
        authority.setPort(server.port());
    return authority.authority(QUrl::FullyEncoded).toLatin1();
}

// The exchange's first request or a followed redirection's, to url: each carries the content
// of the exchange's request.
QNetworkRequest CardRequest(const QUrl& url, const TransportRequest& content,
                            const TlsSession& session, bool withBody)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setSslConfiguration(TlsConfiguration(session, url));
    // Qt would copy the first request's Host line and TLS configuration into the redirection's.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const QByteArray& line :
         FixedLines(HostLine(url), content.userAgent, content.cookie) + content.extraHeaders)
        AddLine(request, line);
    // The body is the card's bytes, not a form, which a service framework may parse and
    // consume; without a type Qt would send one of a form, with a warning on every request.
    if (withBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/octet-stream"));
    return request;
}

// The statuses of a redirection, as Qt followed them.
bool IsRedirection(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 ||
           status == 308;
}

// Only a 307 and a 308 ask for the same method again; the others for GET.
bool KeepsTheMethod(int status)
{
    return status == 307 || status == 308;
}

// Where a redirection's answer points, resolved against the address asked for; invalid when it
// names nothing that can be read as an address.
QUrl RedirectionTarget(const QNetworkReply& reply)
{
    const QUrl location = QUrl::fromEncoded(reply.rawHeader("Location"));
    if (!location.isValid() || location.isEmpty())
        return {};
    return reply.url().resolved(location);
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

// The proxy of a request, as the controller said on the caller's thread.
struct ProxyChoice
{
    QString login;
    QString password;

    explicit ProxyChoice(const AppletController& controller)
        : login(controller.GetProxyLogin())
        , password(login.isEmpty() ? QString() : controller.GetProxyPassword())
    {}
};

void ChooseProxy(QNetworkAccessManager& manager, const ProxyChoice& proxy)
{
    if (proxy.login.isEmpty()) {
        manager.setProxyFactory(new SystemProxyFactory);
        return;
    }
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, InstallationSettings::ProxyHost(),
                                   InstallationSettings::ProxyPort, proxy.login, proxy.password));
}

// What the caller's thread needs of a finished reply, copied on the network thread.
struct PostResult
{
    QVariant status;
    QByteArray reason;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;
    QString errorText;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    TlsSession session;
};

PostResult ResultOf(QNetworkReply& reply)
{
    PostResult result;
    result.status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    result.headers = reply.rawHeaderPairs();
    // What arrived before a failure in the middle of the body still counts; an abandoned
    // request's reply is closed.
    if (reply.isOpen())
        result.body = reply.readAll();
    result.errorText = reply.errorString();
    result.error = reply.error();
    // The session is the last connection's, which a redirection may have taken elsewhere.
    result.session = {reply.url().host(), reply.url().port(HttpsPort),
                      reply.sslConfiguration().sessionTicket()};
    return result;
}

PostResult Failure(QNetworkReply::NetworkError error, const QString& text)
{
    PostResult failure;
    failure.errorText = text;
    failure.error = error;
    return failure;
}

// One request on the card's network thread, and the caller's wait for its result.
class Exchange
{
public:
    // On the network thread; nothing once the exchange was abandoned. The manager serves the
    // followed redirections too.
    void Start(QNetworkAccessManager& manager, const QUrl& url, TransportRequest content,
               const TlsSession& session)
    {
        if (m_ended)
            return;
        m_manager = &manager;
        m_content = std::move(content);
        m_policy.emplace(url.toString(QUrl::FullyEncoded));
        Send(url, session);
    }

    // On the network thread: ends the exchange as cancelled, whether its request went out or
    // still waits for its connection; nothing once it has ended.
    void Abort()
    {
        if (m_reply) {
            m_reply->abort();
            return;
        }
        if (m_ended)
            return;
        Deliver(
            Failure(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled")));
    }

    // On the caller's thread: the result within 60 seconds, or nothing when a stop of that
    // thread came first. A stop abandons the request at once; so does the deadline, which
    // leaves a cancelled result.
    std::optional<PostResult> Wait(CardNetwork& network, const std::shared_ptr<Exchange>& self)
    {
        const QDeadlineTimer deadline(AnswerDeadlineMs);
        std::unique_lock locker(m_lock);
        bool stopped = false;
        bool abortPosted = false;
        while (!m_result) {
            m_done.wait_for(locker, StopCheckPeriod);
            if (abortPosted || m_result)
                continue;
            stopped = QThread::currentThread()->isInterruptionRequested();
            if (stopped || deadline.hasExpired()) {
                network.Post([self] { self->Abort(); });
                abortPosted = true;
            }
        }
        if (stopped)
            return std::nullopt;
        return std::move(m_result);
    }

private:
    static constexpr std::chrono::milliseconds StopCheckPeriod{50};

    void Send(const QUrl& url, const TlsSession& session)
    {
        const QNetworkRequest request = CardRequest(url, m_content, session, m_post);
        m_reply = m_post ? m_manager->post(request, m_content.body) : m_manager->get(request);
        m_finished =
            QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { End(); });
        // Qt reports a request it could not even start as finished later, never within
        // post() or get(); this holds should it ever not.
        if (m_reply->isFinished())
            End();
    }

    // Within the reply's finished signal. Our connection to the reply is undone in an event of
    // its own, once no signal of the reply is under way: undone inside one, Qt would leave its
    // slot object for whichever thread next cleans the reply's connections, Qt's HTTP thread
    // among them.
    void End()
    {
        PostResult result = ResultOf(*m_reply);
        QNetworkReply* const reply = m_reply;
        m_reply = nullptr;
        QMetaObject::invokeMethod(
            reply,
            [reply, finished = m_finished] {
                QObject::disconnect(finished);
                delete reply;
            },
            Qt::QueuedConnection);
        const int status = result.status.toInt();
        if (result.error != QNetworkReply::NoError || !IsRedirection(status)) {
            Deliver(std::move(result));
            return;
        }
        const QUrl target = RedirectionTarget(*reply);
        if (target.isValid() && m_redirections == MaxRedirections) {
            Deliver(Failure(QNetworkReply::TooManyRedirectsError,
                            QStringLiteral("Too many redirects")));
            return;
        }
        // The card data and the cookie go again to wherever a redirection points, so a refused
        // one ends the exchange, as does one that points nowhere: its answer is the last,
        // without the body that was meant for a client that follows it.
        if (!target.isValid() ||
            !m_policy->Allows(target.toString(QUrl::FullyEncoded), QStringLiteral("InetPost"))) {
            result.body.clear();
            Deliver(std::move(result));
            return;
        }
        ++m_redirections;
        m_post = m_post && KeepsTheMethod(status);
        Send(target, result.session);
    }

    void Deliver(PostResult result)
    {
        m_ended = true;
        std::lock_guard locker(m_lock);
        m_result = std::move(result);
        m_done.notify_all();
    }

    // On the network thread only.
    QNetworkAccessManager* m_manager = nullptr;
    TransportRequest m_content;
    bool m_post = true;
    int m_redirections = 0;
    QNetworkReply* m_reply = nullptr;
    bool m_ended = false;
    std::optional<RedirectPolicy> m_policy;
    QMetaObject::Connection m_finished;

    std::mutex m_lock;
    std::condition_variable m_done;
    std::optional<PostResult> m_result;
};

using StartRequest = std::function<void(QNetworkAccessManager&)>;

} // namespace

// The managers of one card's requests, on its network thread. Ending a manager waits for its
// own HTTP thread to end, which between two requests would hold up the reading: that wait is
// left until the card is done.
class NetworkManagers
{
public:
    // Opens a connection for the next request to host.
    void OpenAhead(const QString& host, const ProxyChoice& proxy, const QSslConfiguration& tls)
    {
        QNetworkAccessManager& manager = NewManager(proxy);
        m_unsettled.insert(&manager);
        // Qt finishes the reply of a connection opened ahead once its handshake has ended, or
        // failed.
        QObject::connect(&manager, &QNetworkAccessManager::finished, &manager,
                         [this, &manager] { Settle(manager); });
        manager.connectToHostEncrypted(host, HttpsPort, tls);
        m_ahead = &manager;
        m_aheadHost = host;
    }

    // Starts a request to host: over the connection opened ahead to it, once that connection's
    // handshake has ended (Qt would open another for a request that came during it), or over a
    // new one. The proxy is chosen again for a connection opened ahead: when the login changed
    // meanwhile, Qt keeps that connection for its old proxy and opens another.
    void Start(const QString& host, const ProxyChoice& proxy, StartRequest start)
    {
        QNetworkAccessManager* const taken = host == m_aheadHost ? m_ahead : nullptr;
        m_ahead = nullptr;
        if (!taken) {
            start(NewManager(proxy));
            return;
        }
        ChooseProxy(*taken, proxy);
        if (m_unsettled.contains(taken))
            m_held.emplace(taken, std::move(start));
        else
            start(*taken);
    }

private:
    // A manager for one of the card's requests, checking its servers as every request's are.
    QNetworkAccessManager& NewManager(const ProxyChoice& proxy)
    {
        QNetworkAccessManager& manager =
            *m_all.emplace_back(std::make_unique<QNetworkAccessManager>());
        TrustTheInstallationsAuthorities(manager);
        ChooseProxy(manager, proxy);
        return manager;
    }

    void Settle(QNetworkAccessManager& manager)
    {
        if (!m_unsettled.erase(&manager))
            return;
        const auto held = m_held.find(&manager);
        if (held == m_held.end())
            return;
        const StartRequest start = std::move(held->second);
        m_held.erase(held);
        start(manager);
    }

    std::vector<std::unique_ptr<QNetworkAccessManager>> m_all;
    // The manager of the connection opened ahead, until a request to its host takes it.
    QNetworkAccessManager* m_ahead = nullptr;
    QString m_aheadHost;
    // The managers whose connection opened ahead is still in its handshake, and the request
    // that waits for one of them.
    std::set<QNetworkAccessManager*> m_unsettled;
    std::map<QNetworkAccessManager*, StartRequest> m_held;
};

CardRequests::CardRequests()
    : m_managers(std::make_unique<NetworkManagers>())
{}
CardRequests::CardRequests(CardRequests&&) noexcept = default;

// The managers end on their own thread, before it ends.
CardRequests::~CardRequests()
{
    if (!m_network)
        return;
    m_network->Post([managers = m_managers.release()] { delete managers; });
    m_network.reset();
}

CardNetwork& CardRequests::Network()
{
    if (!m_network)
        m_network = std::make_unique<CardNetwork>();
    return *m_network;
}

std::optional<TransportAnswer> InetPost(const AppletController& controller,
                                        const TransportRequest& request, CardRequests& card)
{
    const UrlParts parts = SplitUrl(request.url);
    // The path is parsed under a stand-in host, so that its query and fragment come apart
    // as they would in the full URL; the real host must then be a host name, with no port.
    QUrl url(QStringLiteral("https://localhost") + parts.Path);
    url.setHost(parts.Host, QUrl::StrictMode);
    url.setPort(HttpsPort);
    // An invalid host name leaves the URL with none.
    if (url.host().isEmpty()) {
        LogFailure(QStringLiteral("InternetConnect"),
                   QStringLiteral("Invalid server name ") + parts.Host,
                   QNetworkReply::HostNotFoundError);
        return std::nullopt;
    }

    const auto exchange = std::make_shared<Exchange>();
    CardNetwork& network = card.Network();
    network.Post([exchange, &managers = card.Managers(), proxy = ProxyChoice(controller), url,
                  content = request, session = card.tlsSession] {
        managers.Start(url.host(), proxy,
                       [exchange, url, content, session](QNetworkAccessManager& manager) {
                           exchange->Start(manager, url, content, session);
                       });
    });
    std::optional<PostResult> result = exchange->Wait(network, exchange);
    if (!result)
        return std::nullopt;

    // An answer of any status was delivered; without a status line nothing was.
    if (!result->status.isValid()) {
        LogFailure(QStringLiteral("HTTPSendRequest"), result->errorText, result->error);
        return std::nullopt;
    }
    card.tlsSession = result->session;
    TransportAnswer answer{result->status.toInt(), std::nullopt, std::move(result->body)};
    const QByteArray block =
        RebuiltHeaderBlock(*answer.statusCode, result->reason, result->headers);
    if (block.size() <= HeaderBlockLimit)
        answer.headers = HeaderList(block);

    const qsizetype zero = answer.body.indexOf('\0');
    if (zero >= 0)
        answer.body.truncate(zero);
    return answer;
}

void InetConnectAhead(const AppletController& controller, const QString& host, CardRequests& card)
{
    QUrl url;
    url.setHost(host, QUrl::StrictMode);
    if (url.host().isEmpty())
        return;
    card.Network().Post(
        [&managers = card.Managers(), proxy = ProxyChoice(controller), host = url.host(),
         tls = TlsConfiguration(card.tlsSession, url)] { managers.OpenAhead(host, proxy, tls); });
}
