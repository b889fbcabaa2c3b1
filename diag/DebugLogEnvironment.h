#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Where the debug log takes the current time and its folder from: the local clock and the
// installation's log folder, unless a test puts others in their place.
namespace DebugLogEnvironment {

using Clock = std::function<QDateTime()>;

// The current local date and time.
QDateTime Now();

// The folder of the log files, with a trailing separator.
QString Folder();

// The installation's log folder for programs in executableFolder (which ends in a separator):
// the folder "log" there when it is one, or a link to one, so that a package can put the logs
// where its programs' folder is not writable; otherwise executableFolder itself, as in a build
// tree or a copied folder.
QString FolderBeside(const QString& executableFolder);

void SetClock(Clock clock);
void SetFolder(const QString& folder);

// Back to the local clock and the installation's log folder.
void Reset();

} // namespace DebugLogEnvironment
