#pragma once

#include <QString>

// Whether the browser's developer tools and its remote debugging serve the run: always in the
// window; in the kiosk, whose keyboard is anyone's, only where the installation's
// KioskDeveloperTools is an integer other than zero.
bool DeveloperToolsAllowed(bool connectMode);

// Before the application object, in a kiosk without developer tools: takes the remote
// debugging away from Chromium, which would otherwise take it from QTWEBENGINE_REMOTE_DEBUGGING,
// from the program's own --remote-debugging-... arguments, and from QTWEBENGINE_CHROMIUM_FLAGS.
// Says once in the log what it took away.
void DropRemoteDebugging(int& argc, char** argv);
