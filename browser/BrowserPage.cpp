#include "BrowserPage.h"

#include "AlertLog.h"

BrowserPage::BrowserPage(QWebEngineProfile* profile, AlertLog& alerts, QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_alerts(alerts)
{}

void BrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message)
{
    m_alerts.Alert(securityOrigin, message);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // A redirection carries on the navigation it redirects, and a 307 or a 308 sends its form
    // again.
    if (isMainFrame && type != NavigationTypeRedirect)
        m_sendsForm = type == NavigationTypeFormSubmitted;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
