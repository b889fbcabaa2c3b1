#pragma once

// "--version" of both programs: prints the product's name and version on one line, as the main
// window's title shows them, so that a technician can tell which build a terminal runs.
// Exit code 0.
inline constexpr char VersionOption[] = "--version";

int RunVersionCommand();
