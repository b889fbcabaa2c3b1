#pragma once

#include <QWebEnginePage>

class AlertLog;

// The page of the client's browser: an alert of the page goes to the alerts' log and shows no
// dialog, since nobody at a kiosk is there to close it. It knows whether its main frame's latest
// navigation sends a form.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile* profile, AlertLog& alerts, QObject* parent);

    bool SendsForm() const { return m_sendsForm; }

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    AlertLog& m_alerts;
    bool m_sendsForm = false;
};
