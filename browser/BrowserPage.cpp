/*
 * Overrides the engine's alert hook without calling the base, so the page's script goes on
 * straight after its alert.
 */
#include "BrowserPage.h"

#include "ClassDebug.h"

BrowserPage::BrowserPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{}

void BrowserPage::javaScriptAlert(const QUrl& securityOrigin, const QString& message)
{
    Q_UNUSED(securityOrigin);
    DebugLog(message);
}
