#pragma once

#include <QString>

#include <functional>

// What a TSmartCard needs of the card worker that owns it: the worker's way to the UI
// thread, which alone writes the card layer's log lines and raises the window.
class TSmartCardOwner
{
public:
    virtual ~TSmartCardOwner();

    // Runs the call on the UI thread and returns once it has run there.
    virtual void RunOnUiThread(const std::function<void()>& call) = 0;

    // Writes a line of the card layer to the debug log, on the UI thread. An owner may leave
    // out the lines that only repeat what it wrote before.
    virtual void WriteLog(const QString& text);

    // Restores the application window if it is minimised, brings it to the front and makes
    // the main window the foreground window. Called on the UI thread.
    virtual void BringWindowToFront() = 0;
};
