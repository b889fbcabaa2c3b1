#include "PageRetry.h"

#include "BrowserPage.h"
#include "ClassDebug.h"
#include "ReconnectNotice.h"

#include <QWebEngineLoadingInfo>

using namespace std::chrono_literals;

namespace {

// The address as the engine gives it back: "/" for an empty path, and no port where the port is
// the scheme's own.
QUrl AsTheEngineWritesIt(QUrl address)
{
    if (address.path().isEmpty())
        address.setPath(QStringLiteral("/"));
    const int schemePort = address.scheme() == QLatin1String("https") ? 443 : 80;
    if (address.port() == schemePort)
        address.setPort(-1);
    return address;
}

} // namespace

PageRetry::PageRetry(BrowserPage& page, QWidget& view, const QString& startPage)
    : QObject(&page)
    , m_page(page)
    , m_startPage(startPage)
    , m_backOff(1s, 60s, 30s)
    , m_notice(new ReconnectNotice(view))
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { m_page.load(m_retryAddress); });
    connect(&page, &QWebEnginePage::loadingChanged, this, &PageRetry::LoadingChanged);
}

void PageRetry::LoadingChanged(const QWebEngineLoadingInfo& loading)
{
    // A page the server answered with an HTTP error status is still the service's page.
    const bool loaded = loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                        (loading.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                         loading.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain);
    if (loaded) {
        m_retryTimer.stop();
        m_notice->hide();
        return;
    }
    if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    const QUrl startPage(m_startPage);
    // The engine does not say whether a form went by GET, which could be sent again, or by POST,
    // which must not be, nor would its address alone give its answer: no form's answer is
    // tried again, and the start page loads in its place.
    const bool again = !m_page.SendsForm() && loading.url() != AsTheEngineWritesIt(startPage);
    m_retryAddress = again ? loading.url() : startPage;
    const RetryBackOff::Duration delay = m_backOff.NextDelay(RetryBackOff::Clock::now());
    DebugLog((again ? QStringLiteral("The page could not be loaded: it loads again in %1 ms")
                    : QStringLiteral(
                          "The page could not be loaded: the start page loads again in %1 ms"))
                 .arg(delay.count()));
    m_notice->Cover();
    m_retryTimer.start(delay);
}
