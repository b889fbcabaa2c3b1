/*
 * Sets the application-wide Qt proxy from one ini entry; the entry only switches the proxy on,
 * while host and port come from InstallationSettings.
 */
#include "BrowserProxy.h"

#include "ExecutablePaths.h"
#include "IniSections.h"
#include "InstallationSettings.h"
#include "ProfileFile.h"

#include <QNetworkProxy>

void ChooseProxy()
{
    const QString proxy = ProfileFile(ExecutablePaths::IniFileName())
                              .ReadString(IniSections::Quillarine, QStringLiteral("proxy"), {});
    // Even a value such as "0" or "no" switches the proxy on.
    if (proxy.isEmpty())
        return;
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy,
                                                     InstallationSettings::ProxyHost(),
                                                     InstallationSettings::ProxyPort));
}
