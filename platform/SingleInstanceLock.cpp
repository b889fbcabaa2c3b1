#include "SingleInstanceLock.h"

#include <QDir>
#include <QStandardPaths>

SingleInstanceLock::SingleInstanceLock(const QString& folder)
    : m_lock(QDir(folder).filePath(QStringLiteral("QuillarineClient.lock")))
{
    // The lock is held for the program's whole run, so its age says nothing; only a holder
    // that is gone makes it stale.
    m_lock.setStaleLockTime(0);
}

QString SingleInstanceLock::RuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstanceLock::Claim()
{
    return m_lock.tryLock(0);
}
