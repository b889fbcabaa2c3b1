#pragma once

#include <optional>

// The commands of quillarine that print something and end, each named alone on the command
// line: the exit passphrase's digest, the terminal id, the version and the usage. They run
// without a display, before the single-instance guard (so that a technician can run them beside
// a running client) and without the program's start, of which they need only the locale.
//
// The exit code of the command that the arguments (the program's name first) name, or nothing
// when they name none and the client starts.
std::optional<int> RunProgramCommand(int argc, char** argv);
