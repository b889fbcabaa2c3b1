#pragma once

#include "PageStatus.h"
#include "PinText.h"

#include <QString>

class TSmartCard;

// What a card flow may ask of the worker that runs it. A flow runs on the worker's thread and
// never reaches the window itself: the worker hands every effect to the UI thread, and drops
// those that come once a stop is requested.
class FlowWorker
{
public:
    virtual ~FlowWorker();

    // Whether the worker was asked to stop, by the UI thread or by a flow.
    virtual bool StopRequested() const = 0;
    // Has the worker end after the running cycle; its effects are dropped from now on.
    virtual void RequestStop() = 0;

    // The absolute service address, once a cycle has found a reader.
    virtual const QString& ServiceAddress() const = 0;

    // Has the page's status function called with the status. Dropped once a stop is requested,
    // even when the request comes while the call waits for the UI thread.
    virtual void SendStatus(PageStatus status) = 0;
    // Puts the text in the status bar and the log; nothing once a stop is requested.
    virtual void ShowProgress(const QString& text) = 0;
    // Returns once the card has left the reader, or a stop is requested.
    virtual void WaitCardRemoved(TSmartCard& card) = 0;
    // Has the browser load the post-process address, unless a stop is requested.
    virtual void OpenTransaction() = 0;
    // A card the client cannot take: tells the page and waits until the card is taken out.
    virtual void RejectCard(TSmartCard& card, const QString& atr) = 0;

    // Asks the card holder for the PIN on the UI thread and keeps it, in place of the one
    // kept before; it stays empty when the prompt is cancelled or the worker is stopped. The
    // UI thread goes on meanwhile: the worker alone waits.
    virtual void AskPin() = 0;
    virtual const PinText& Pin() const = 0;
    // Wipes the PIN once the card has checked it.
    virtual void ForgetPin() = 0;
};
