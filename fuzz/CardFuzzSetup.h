#pragma once

#include "DebugLogEnvironment.h"

#include <QTemporaryDir>

// The card targets trace to the debug log on every input: it goes to a folder that does not
// exist, so that the log's failures, which it swallows, keep it from filling the disk.
inline void KeepTheLogOff()
{
    static const QTemporaryDir folder;
    DebugLogEnvironment::SetFolder(folder.filePath(QStringLiteral("none/")));
}
