#pragma once

#include <QString>

// Where the running executable lives, and the files that sit beside it.
namespace ExecutablePaths {

// Full path of the running executable.
QString ExecutablePath();

// The executable's folder, with a trailing separator.
QString ExecutableFolder();

// The executable's own ini file: its path with the last extension replaced by ".ini"
// (or ".ini" appended when it has none).
QString IniFileName();

} // namespace ExecutablePaths
