/*
 * Follows the page's loading signal: a failure covers the view and starts the retry timer, a
 * loaded page undoes both, and other states change nothing. Whichever address failed, the retry
 * loads the start page.
 */
#include "StartPageRetry.h"

#include "ClassDebug.h"
#include "ReconnectNotice.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

using namespace std::chrono_literals;

// The notice is a child of the view, which deletes it.
StartPageRetry::StartPageRetry(QWebEnginePage& page, QWidget& view,
                               std::function<void()> loadStartPage)
    : QObject(&page)
    , m_loadStartPage(std::move(loadStartPage))
    , m_backOff(1s, 60s, 30s)
    , m_notice(new ReconnectNotice(view))
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { m_loadStartPage(); });
    connect(&page, &QWebEnginePage::loadingChanged, this, &StartPageRetry::LoadingChanged);
}

void StartPageRetry::LoadingChanged(const QWebEngineLoadingInfo& loading)
{
    // A page the server answered with an HTTP error status is still the service's page.
    const bool loaded = loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                        (loading.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                         loading.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain);
    if (loaded) {
        // Another load can succeed while a retry is pending; without the stop, the timer would
        // replace that page with the start page. The back-off is not reset, so a failure within 30
        // seconds of the last attempt still doubles the pause.
        m_retryTimer.stop();
        m_notice->hide();
        return;
    }
    if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    const RetryBackOff::Duration delay = m_backOff.NextDelay(RetryBackOff::Clock::now());
    DebugLog(QStringLiteral("The page could not be loaded: the start page loads again in %1 ms")
                 .arg(delay.count()));
    m_notice->Cover();
    // A further failure during the pause starts the timer afresh with the longer pause, so at most
    // one retry is pending.
    m_retryTimer.start(delay);
}
