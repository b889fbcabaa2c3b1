#pragma once

#include "RetryBackOff.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

class BrowserPage;
class QWebEngineLoadingInfo;
class ReconnectNotice;

// Keeps the kiosk trying to reach its service: when a page fails to load (the service
// unreachable, the network down, a TLS failure), the notice that the terminal is reconnecting
// covers the view, and the page is loaded again after a pause that grows while the failures go
// on, up to a minute. The page is tried again as itself, so that the visitor stays where they
// were, but for the answer to a form, in whose place the start page loads. The notice goes once
// a page has loaded.
class PageRetry : public QObject
{
    Q_OBJECT
public:
    // The start page is the host's, as it is at each failure.
    PageRetry(BrowserPage& page, QWidget& view, const QString& startPage);

private:
    void LoadingChanged(const QWebEngineLoadingInfo& loading);

    BrowserPage& m_page;
    const QString& m_startPage;
    QUrl m_retryAddress;
    RetryBackOff m_backOff;
    QTimer m_retryTimer;
    ReconnectNotice* m_notice;
};
