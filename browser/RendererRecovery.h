#pragma once

#include "RetryBackOff.h"

#include <QObject>
#include <QTimer>
#include <QWebEnginePage>

#include <functional>

// Brings the page back when the browser's render process ends abnormally (a crash, killed for
// memory): logs why, lets go at once of what the lost page had started, then has the page loaded
// again after a pause that grows while the new renderers keep dying at once, so that a page that
// always crashes never spins.
class RendererRecovery : public QObject
{
    Q_OBJECT
public:
    RendererRecovery(QWebEnginePage& page, std::function<void()> pageLost,
                     std::function<void()> reload);

private:
    void RenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                 int exitCode);

    std::function<void()> m_pageLost;
    std::function<void()> m_reload;
    RetryBackOff m_backOff;
    // The engine is still tearing the old renderer down inside the notification.
    QTimer m_reloadTimer;
};
