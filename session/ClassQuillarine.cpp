#include "ClassQuillarine.h"

#include "ClassDebug.h"
#include "ExecutablePaths.h"
#include "ProfileFile.h"

#include <QDir>
#include <QMutexLocker>

namespace {

QString ReadOption(const char* key)
{
    return ProfileFile(TQuillarine::GetOptionsFileName())
        .ReadString(QStringLiteral("Quillarine"), QLatin1String(key), QString());
}

} // namespace

TQuillarine::TQuillarine()
{
    DebugLog(QStringLiteral("Starting 20140203"));
}

QString TQuillarine::GetCookie() const
{
    QMutexLocker locker(&m_cookieLock);
    return m_cookie;
}

void TQuillarine::SetCookie(const QString& cookie)
{
    QMutexLocker locker(&m_cookieLock);
    m_cookie = cookie;
}

QString TQuillarine::GetOptionsFileName()
{
    QString folder = QDir::cleanPath(ExecutablePaths::ExecutableFolder() + QStringLiteral(".."));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("options.ini");
}

QString TQuillarine::GetProxyLogin() const
{
    return ReadOption("ProxyLogin");
}

QString TQuillarine::GetProxyPassword() const
{
    return ReadOption("ProxyPassword");
}
