/*
 * Finds the client's windows on the X display by pid and title, waits for the kiosk state, and
 * works the exit prompt by keystrokes.
 */
#include "KioskDisplay.h"

#include "EventWait.h"
#include "ProductVersion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace KioskDisplay {

using namespace std::chrono_literals;

QString MainTitle()
{
    return QStringLiteral("Quillarine ") + Product::Version;
}

QString PromptTitle()
{
    return QStringLiteral("Quit?");
}

X11Session::WindowId WaitForFullScreen(const X11Session& x11, qint64 pid)
{
    X11Session::WindowId kiosk = 0;
    WaitUntil(
        [&] {
            // With several full-screen windows, the last one listed wins.
            for (const X11Session::WindowId window : x11.Windows(pid, MainTitle())) {
                const std::vector<QString> states = x11.States(window);
                if (std::find(states.begin(), states.end(), "_NET_WM_STATE_FULLSCREEN") !=
                    states.end())
                    kiosk = window;
            }
            // A window with the right title is not enough: until one lists the full-screen state,
            // the id stays 0 and the poll goes on.
            return kiosk != 0;
        },
        10s);
    return kiosk;
}

// A failed ASSERT_TRUE leaves only this function, so the caller runs on unless it checks
// HasFatalFailure.
void AnswerExitPrompt(const X11Session& x11, qint64 pid, const QString& text)
{
    const std::optional<X11Session::WindowId> window = x11.WaitForWindow(pid, MainTitle(), 20s);
    ASSERT_TRUE(window) << "no main window";
    x11.PressKey(*window, "F12");
    const std::optional<X11Session::WindowId> prompt = x11.WaitForWindow(pid, PromptTitle(), 10s);
    ASSERT_TRUE(prompt) << "no exit prompt";
    // The keyboard was the main window's until the prompt opened.
    EXPECT_TRUE(x11.WaitForInputFocus(*prompt, 10s)) << "the exit prompt has not the focus";
    x11.Type(*prompt, text);
    x11.PressKey(*prompt, text.isEmpty() ? "Escape" : "Return");
}

} // namespace KioskDisplay
