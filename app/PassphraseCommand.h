#pragma once

// "quillarine --hash-passphrase": reads the exit passphrase from standard input (one line,
// not echoed on a terminal) and prints the value to store as the installation's
// ExitPassphrase. Exit code 0, or 1 for an empty passphrase.
inline constexpr char HashPassphraseOption[] = "--hash-passphrase";

int RunHashPassphraseCommand();
