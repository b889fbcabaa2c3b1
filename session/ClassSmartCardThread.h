#pragma once

#include "ClassApplet.h"
#include "ClassSmartCardOwner.h"
#include "CycleLog.h"
#include "PinText.h"
#include "ReadingRequest.h"

#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

class PinRequest;
class QBuffer;
class TQuillarine;
class TSmartCard;
class TSmartCardThread;

// What a card flow works on: the worker, the cycle's card, applet and byte streams, and the
// card's ATR text.
struct FlowContext
{
    TSmartCardThread& worker;
    TSmartCard& card;
    TApplet& applet;
    const QString atr;
    QBuffer& identity;
    QBuffer& address;
    QBuffer& photo;
    // The body of the service's answer to the hello; it outlives the card.
    HelloAnswer& helloAnswer;
};

// The card worker of one reading: finds a reader, tells the page it waits for a card, waits
// for one, runs the flow that the card's ATR picks, and starts over, until it is asked to stop
// (Stop) or a flow ends it. It never touches the window: every effect on the
// page, the status bar or the browser is handed to the UI thread, where the controller lives,
// and the worker waits until it has run there. It frees itself once its body has returned.
class TSmartCardThread : public QThread, public TSmartCardOwner
{
public:
    // To be created on the UI thread: the hand-overs run in the thread the object lives in.
    TSmartCardThread(TQuillarine& controller, ReadingRequest request);
    ~TSmartCardThread() override;

    // On the UI thread: asks the worker to stop and ends its waits that would not see the
    // request by themselves. An open PIN prompt closes as if cancelled, and the worker goes on
    // at once without a PIN.
    void Stop();

    // The absolute service address, once a cycle has found a reader.
    const QString& ServiceAddress() const { return m_request.serviceAddress; }

    // Has the page's status function called with the code. Dropped once a stop is requested,
    // even when the request comes while the call waits for the UI thread.
    void SendStatus(const QString& code);
    // Puts the text in the status bar and the log; nothing once a stop is requested.
    void ShowProgress(const QString& text);
    // Returns once the card has left the reader, or a stop is requested.
    void WaitCardRemoved(TSmartCard& card);
    // Has the browser load the post-process address, unless a stop is requested.
    void OpenTransaction();
    // A card the client cannot take: tells the page and waits until the card is taken out.
    void RejectCard(TSmartCard& card, const QString& atr);
    // Asks the card holder for the PIN on the UI thread and keeps it, in place of the one
    // kept before; it stays empty when the prompt is cancelled or the worker is stopped. The
    // UI thread goes on meanwhile: the worker alone waits.
    void AskPin();
    const PinText& Pin() const { return m_pin; }
    // Wipes the PIN once the card has checked it.
    void ForgetPin() { m_pin.Clear(); }

    void RunOnUiThread(const std::function<void()>& call) override;
    // Has the call run on the UI thread later, without waiting for it; dropped when the worker
    // is gone by then.
    void PostToUiThread(std::function<void()> call);
    // Leaves out the lines that only repeat the previous cycle's.
    void WriteLog(const QString& text) override;
    void BringWindowToFront() override;

protected:
    void run() override;

private:
    void Execute();
    bool RunCycle();
    QString WaitForCard(TSmartCard& card, const QString& reader);
    // Sleeps for the time, or less when a stop comes meanwhile.
    void PauseUnlessStopped(unsigned long ms);

    TQuillarine& m_controller;
    ReadingRequest m_request;
    HelloAnswer m_helloAnswer;
    PinText m_pin;
    // The prompt the worker waits for, while it waits; the lock orders it against Stop.
    std::mutex m_pinLock;
    std::shared_ptr<PinRequest> m_pinRequest;
    // A cycle's log lines, status texts included: each poll of the card wait counts as one.
    CycleLog m_cycleLog;
};

// Resolves an address against the page address: one that holds "://" stays as it is; one
// that starts with "/" keeps the page's scheme and host; any other replaces the last part of
// the page's path. Only what follows the page address's first ten characters is searched, so
// that the slashes of its scheme are never taken for the host's end.
QString ComposeUrl(const QString& pageAddress, const QString& address);

// Seconds since the last keyboard or mouse input.
quint32 IdleSeconds();
