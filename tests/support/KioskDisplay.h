#pragma once

#include "X11Session.h"

#include <QString>

// The kiosk as its user meets it on the test display: the client's main window and the exit
// prompt that F12 opens over it.
namespace KioskDisplay {

// The main window's title, which names the product's version.
QString MainTitle();
// The exit prompt's title.
QString PromptTitle();

// Waits until the client's main window has gone full screen, what its one-second timer does,
// and gives it; 0 when it did not.
X11Session::WindowId WaitForFullScreen(const X11Session& x11, qint64 pid);

// Answers the exit prompt that F12 opens with the text, then Return (or Escape for none).
void AnswerExitPrompt(const X11Session& x11, qint64 pid, const QString& text);

} // namespace KioskDisplay
