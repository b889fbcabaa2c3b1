#pragma once

// "quillarine --terminal-id": prints the terminal id as the program's start obtains it, making
// it where the start would. Exit code 0; when there is no place for it, the start's message
// goes to standard error instead and the exit code is 1. A store that cannot be read is
// reported on standard error too.
inline constexpr char TerminalIdOption[] = "--terminal-id";

int RunTerminalIdCommand();
