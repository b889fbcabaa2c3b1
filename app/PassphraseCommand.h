#pragma once

// "quillarine --hash-passphrase": reads the exit passphrase from standard input (one line; on
// a terminal, not echoed and asked for twice) and prints the value to store as the
// installation's ExitPassphrase. Exit code 0, or 1 when no digest is printed (an empty
// passphrase, or two that differ). What held the passphrase is wiped before it returns.
inline constexpr char HashPassphraseOption[] = "--hash-passphrase";

int RunHashPassphraseCommand();
