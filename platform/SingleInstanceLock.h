#pragma once

#include <QLockFile>
#include <QString>

// The guard that lets one client run per user session: a lock file "QuillarineClient.lock" in
// the session's runtime folder, held by the first instance for its whole run. A lock left
// behind by a process that no longer runs (a crash, a kill) is taken over.
// Needs no application object, so a later start can find out what it is before making one.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString& folder);

    // The user's runtime folder: XDG_RUNTIME_DIR, or a private per-user folder when unset.
    static QString RuntimeFolder();

    // True when this process now holds the lock: it is the first instance. False when a live
    // process holds it, or when the lock cannot be made at all.
    bool Claim();

private:
    QLockFile m_lock;
};
