#include "DebugLogEnvironment.h"

#include "ExecutablePaths.h"

#include <QMutex>
#include <QMutexLocker>

namespace DebugLogEnvironment {

namespace {

QMutex lock;
// Empty while the real ones are in use.
Clock clockOverride;
QString folderOverride;

} // namespace

QDateTime Now()
{
    Clock current;
    {
        QMutexLocker locker(&lock);
        current = clockOverride;
    }
    return current ? current() : QDateTime::currentDateTime();
}

QString Folder()
{
    {
        QMutexLocker locker(&lock);
        if (!folderOverride.isEmpty())
            return folderOverride;
    }
    return ExecutablePaths::ExecutableFolder();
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
