#pragma once

#include <QRect>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

struct _XDisplay;

// The test's own connection to the X server of the GUI tests: finds the client's top-level
// windows and acts on them the way a user and a window manager would.
class X11Session
{
public:
    using WindowId = unsigned long;

    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // The viewable top-level windows of the process with that title, bottom first.
    std::vector<WindowId> Windows(qint64 pid, const QString& title) const;
    // Waits until the process shows a window of that title, and gives the topmost.
    std::optional<WindowId> WaitForWindow(qint64 pid, const QString& title,
                                          std::chrono::milliseconds timeout) const;
    bool WaitUntilNoWindow(qint64 pid, const QString& title,
                           std::chrono::milliseconds timeout) const;

    QString ClassName(WindowId window) const;
    // The names of the atoms in the window's _NET_WM_STATE.
    std::vector<QString> States(WindowId window) const;
    // The position in the stacking order of the root's children, bottom first.
    int StackingIndex(WindowId window) const;
    // Where the window lies on the screen, its border left out; empty when it is gone.
    QRect Geometry(WindowId window) const;
    QRect Screen() const;
    // Waits until the window has the input focus that the keyboard goes to.
    bool WaitForInputFocus(WindowId window, std::chrono::milliseconds timeout) const;
    // The window that the keyboard goes to now (the root window when none is focused).
    WindowId FocusedWindow() const;

    // What a window manager sends when the window's close button is pressed.
    void RequestClose(WindowId window) const;
    // Gives the window the input focus, then presses and releases the key (an X keysym name:
    // "F12", "Return", "Escape", "a"...).
    void PressKey(WindowId window, const char* keySymName) const;
    // Presses the keys of the characters: lower-case letters and digits.
    void Type(WindowId window, const QString& text) const;
    // The same on the display's own keyboard: the keys go wherever the input focus is, as a
    // person's keys do, and nothing gives a window the focus first.
    void PressKeyboardKey(const char* keySymName) const;
    void TypeOnKeyboard(const QString& text) const;

    // A plain window over the whole screen, above everything mapped so far.
    WindowId CreateCover() const;

    // The display counts the time since the last input: this starts it again, as input does.
    void ResetIdleTime() const;

private:
    std::optional<QString> Property(WindowId window, const char* name, const char* type) const;
    std::optional<qint64> Pid(WindowId window) const;
    bool IsShown(WindowId window) const;
    std::vector<WindowId> TopLevelWindows() const;

    _XDisplay* m_display = nullptr;
};
