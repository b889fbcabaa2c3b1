#include "ExecutablePaths.h"

#include <QFile>
#include <QFileInfo>

namespace ExecutablePaths {

QString ExecutablePath()
{
    // /proc/self/exe works before a QCoreApplication exists and on every thread.
    QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (path.isEmpty())
        return QFileInfo(QStringLiteral("/proc/self/exe")).absoluteFilePath();
    // The kernel marks an executable replaced while it runs (a package update) with this
    // suffix; its ini file and log still belong beside the original name.
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted) && !QFileInfo::exists(path))
        path.chop(deleted.size());
    return path;
}

QString ExecutableFolder()
{
    QString folder = QFileInfo(ExecutablePath()).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString IniFileName()
{
    return ExecutableFolder() + QFileInfo(ExecutablePath()).completeBaseName() +
           QStringLiteral(".ini");
}

} // namespace ExecutablePaths
