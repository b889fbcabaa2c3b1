#pragma once

#include "AppletController.h"

#include <QString>

#include <memory>

class PinRequest;
class TSmartCardThread;

// What a card worker asks of the controller that started it: the cookie and the proxy
// account for its applet, on the worker's thread; its end, as its last act there; and the
// effects on the window, which the worker hands over to run on the UI thread.
class WorkerOwner : public AppletController
{
public:
    ~WorkerOwner() override;

    // A worker's last act, on its own thread.
    virtual void CleanThread(TSmartCardThread* worker) = 0;

    // On the UI thread, like every call below: nothing reaches a window that is gone.
    virtual void ExecuteScript(const QString& script) = 0;
    // A status text's log line, which a waiting worker leaves out while it only repeats.
    enum class StatusLine { Written, LeftOut };
    virtual void ShowStatus(const QString& text, StatusLine line) = 0;
    virtual void NavigateTo(const QString& address) = 0;
    virtual void BringToFront() = 0;
    // Opens the window's PIN prompt for the request, which gets the answer; without a window,
    // or once the request is withdrawn, it is answered as cancelled at once.
    virtual void AskPin(const std::shared_ptr<PinRequest>& request) = 0;
    // Closes the window's open PIN prompt as its Cancel does.
    virtual void CancelPin() = 0;
};
