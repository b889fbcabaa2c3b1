#pragma once

#include <QWebEnginePage>

// The page of the client's browser: an alert of the page goes to the debug log and shows no
// dialog, since nobody at a kiosk is there to close it.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile* profile, QObject* parent);

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
};
