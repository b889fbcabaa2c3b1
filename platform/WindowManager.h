#pragma once

// Whether a window manager runs on the program's display. With one, a window asks to be
// maximised, full screen or in front and the manager grants it; without one nobody answers
// such requests, and the program has to place and focus its windows itself.
namespace WindowManager {

// True too where the display is not X11's: another window system always has its compositor.
bool IsRunning();

} // namespace WindowManager
