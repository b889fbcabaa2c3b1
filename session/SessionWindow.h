#pragma once

#include <QString>

#include <functional>

// What a reading needs of the main window. Every call comes on the UI thread; the card
// worker reaches the window only through the controller's hand-overs. The kiosk window
// implements it, and so do the console of quillarine-read and the tests.
class SessionWindow
{
public:
    virtual ~SessionWindow() = default;

    // Puts a progress text into the status bar.
    virtual void SetStatusText(const QString& text) = 0;
    // Has the browser's main frame load an address.
    virtual void LoadUrl(const QString& address) = 0;
    // Runs a script in the page's main frame.
    virtual void ExecuteScript(const QString& script) = 0;
    // Restores the window if minimised, raises it and makes it the foreground window.
    virtual void BringToFront() = 0;
    // Opens the PIN prompt over the window and returns without waiting for it; the answer
    // gets the typed text once the card holder has answered, empty when cancelled.
    virtual void AskPin(std::function<void(QString)> answer) = 0;
    // Closes an open PIN prompt as its Cancel does; nothing when none is open.
    virtual void CancelPin() = 0;
};
