#include "BrowserProxy.h"

#include "ExecutablePaths.h"
#include "InstallationSettings.h"
#include "ProfileFile.h"

#include <QNetworkProxy>

namespace {

constexpr quint16 ProxyPort = 80;

} // namespace

void ChooseProxy()
{
    const QString proxy =
        ProfileFile(ExecutablePaths::IniFileName())
            .ReadString(QStringLiteral("Quillarine"), QStringLiteral("proxy"), {});
    if (proxy.isEmpty())
        return;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, InstallationSettings::ProxyHost(), ProxyPort));
}
