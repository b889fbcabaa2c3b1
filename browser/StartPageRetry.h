#pragma once

#include "RetryBackOff.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class ReconnectNotice;

// Keeps the kiosk trying to reach its service: when a page fails to load (the service
// unreachable, the network down, a TLS failure), the notice that the terminal is reconnecting
// covers the view, and the start page is loaded again after a pause that grows while the
// failures go on, up to a minute. The notice goes once a page has loaded.
class StartPageRetry : public QObject
{
    Q_OBJECT
public:
    StartPageRetry(QWebEnginePage& page, QWidget& view, std::function<void()> loadStartPage);

private:
    void LoadingChanged(const QWebEngineLoadingInfo& loading);

    std::function<void()> m_loadStartPage;
    RetryBackOff m_backOff;
    QTimer m_retryTimer;
    ReconnectNotice* m_notice;
};
