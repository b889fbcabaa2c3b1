#include "ExecutablePaths.h"

#include <QFile>
#include <QFileInfo>

namespace ExecutablePaths {

QString ExecutablePath()
{
    // /proc/self/exe works before a QCoreApplication exists and on every thread.
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return path.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).absoluteFilePath() : path;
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
