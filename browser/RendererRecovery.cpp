/*
 * Turns an abnormal end of the render process into a delayed reload. The signal handler gets a
 * pause from RetryBackOff, calls pageLost at once and starts a timer that later calls reload. The
 * object is a child of the page, so whatever the two callbacks use must stay valid as long as the
 * page lives.
 */
#include "RendererRecovery.h"

#include "ClassDebug.h"

using namespace std::chrono_literals;

namespace {

QString Reason(QWebEnginePage::RenderProcessTerminationStatus status)
{
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("crashed");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("was killed");
    default:
        return QStringLiteral("ended abnormally");
    }
}

} // namespace

// While each new renderer dies within 30 seconds of its reload, the pauses run 1, 2, 4, 8, 16, 32
// and then 60 seconds.
RendererRecovery::RendererRecovery(QWebEnginePage& page, std::function<void()> pageLost,
                                   std::function<void()> reload)
    : QObject(&page)
    , m_pageLost(std::move(pageLost))
    , m_reload(std::move(reload))
    , m_backOff(1s, 60s, 30s)
{
    m_reloadTimer.setSingleShot(true);
    connect(&m_reloadTimer, &QTimer::timeout, this, [this] { m_reload(); });
    connect(&page, &QWebEnginePage::renderProcessTerminated, this,
            &RendererRecovery::RenderProcessTerminated);
}

void RendererRecovery::RenderProcessTerminated(
    QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    // A normal end needs no reload and leaves the back-off untouched.
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    const RetryBackOff::Duration delay = m_backOff.NextDelay(RetryBackOff::Clock::now());
    DebugLog(QStringLiteral("The page's render process %1 (exit code %2): the start page "
                            "loads again in %3 ms")
                 .arg(Reason(status))
                 .arg(exitCode)
                 .arg(delay.count()));
    m_pageLost();
    // Starting a running timer again replaces the pending reload, so two ends in a row lead to one
    // reload.
    m_reloadTimer.start(delay);
}
