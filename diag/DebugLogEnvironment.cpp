#include "DebugLogEnvironment.h"

#include "ExecutablePaths.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace DebugLogEnvironment {

namespace {

QMutex lock;
// Empty while the real ones are in use.
Clock clockOverride;
QString folderOverride;

// The local time to the second, which is all the log shows. Each new local time makes the C
// library look at the zone file again; the log asks for it on every line.
QDateTime LocalSecond()
{
    static qint64 second = -1;
    static QDateTime moment;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QMutexLocker locker(&lock);
    if (now != second) {
        second = now;
        moment = QDateTime::fromSecsSinceEpoch(now);
    }
    return moment;
}

} // namespace

QDateTime Now()
{
    Clock current;
    {
        QMutexLocker locker(&lock);
        current = clockOverride;
    }
    return current ? current() : LocalSecond();
}

QString FolderBeside(const QString& executableFolder)
{
    const QString logFolder = executableFolder + QStringLiteral("log/");
    return QFileInfo(logFolder).isDir() ? logFolder : executableFolder;
}

QString Folder()
{
    {
        QMutexLocker locker(&lock);
        if (!folderOverride.isEmpty())
            return folderOverride;
    }
    // Decided once a process: the log is written on every poll of the reader, and an
    // installation does not move its log folder under a running program.
    static const QString installed = FolderBeside(ExecutablePaths::ExecutableFolder());
    return installed;
}

void SetClock(Clock clock)
{
    QMutexLocker locker(&lock);
    clockOverride = std::move(clock);
}

void SetFolder(const QString& folder)
{
    QMutexLocker locker(&lock);
    folderOverride = folder;
    if (!folderOverride.isEmpty() && !folderOverride.endsWith(QLatin1Char('/')))
        folderOverride += QLatin1Char('/');
}

void Reset()
{
    SetClock({});
    SetFolder({});
}

} // namespace DebugLogEnvironment
