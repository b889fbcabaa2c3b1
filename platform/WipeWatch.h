#pragma once

#include <QtGlobal>

// A seam for tests, which cannot see a wipe from outside the process: right after a buffer
// that held a secret (the PIN, the exit passphrase) is overwritten, while it is still allocated,
// the watch is shown the bytes it holds now. The programs set no watch, and then nothing is shown
// to anyone.
using WipeWatch = void (*)(const char* buffer, const void* bytes, qsizetype size);

void SetWipeWatch(WipeWatch watch);
// Each owner of such a buffer calls it right after the buffer's wipe; buffer names it.
void ShowWiped(const char* buffer, const void* bytes, qsizetype size);
