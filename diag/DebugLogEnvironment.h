#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Where the debug log takes the current time and its folder from: the local clock and the
// executable's folder, unless a test puts others in their place.
namespace DebugLogEnvironment {

using Clock = std::function<QDateTime()>;

// The current local date and time.
QDateTime Now();

// The folder of the log files, with a trailing separator.
QString Folder();

void SetClock(Clock clock);
void SetFolder(const QString& folder);

// Back to the local clock and the executable's folder.
void Reset();

} // namespace DebugLogEnvironment
