#pragma once

#include "ClassApplet.h"
#include "ClassSmartCardOwner.h"
#include "CycleLog.h"
#include "FlowContext.h"
#include "FlowWorker.h"
#include "PcscApi.h"
#include "PinText.h"
#include "ReadingRequest.h"

#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

class PinRequest;
class TSmartCard;
class WorkerOwner;

// The card worker of one reading: finds a reader, tells the page it waits for a card, waits
// for one, runs the flow that the card's ATR picks, and starts over, until it is asked to stop
// (Stop) or a flow ends it. It never touches the window: every effect on the
// page, the status bar or the browser is handed to the UI thread, where its owner lives,
// and the worker waits until it has run there. It frees itself once its body has returned.
class TSmartCardThread : public QThread, public TSmartCardOwner, public FlowWorker
{
public:
    // To be created on the UI thread: the hand-overs run in the thread the object lives in.
    // The card is reached through pcsc, which outlives the worker.
    TSmartCardThread(WorkerOwner& owner, PcscApi& pcsc, ReadingRequest request);
    ~TSmartCardThread() override;

    // On the UI thread: asks the worker to stop and ends its waits that would not see the
    // request by themselves. An open PIN prompt closes as if cancelled, and the worker goes on
    // at once without a PIN.
    void Stop();

    bool StopRequested() const override { return isInterruptionRequested(); }
    void RequestStop() override { requestInterruption(); }
    const QString& ServiceAddress() const override { return m_request.serviceAddress; }
    void SendStatus(PageStatus status) override;
    void ShowProgress(const QString& text) override;
    void WaitCardRemoved(TSmartCard& card) override;
    void OpenTransaction() override;
    void RejectCard(TSmartCard& card, const QString& atr) override;
    void AskPin() override;
    const PinText& Pin() const override { return m_pin; }
    void ForgetPin() override { m_pin.Clear(); }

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
    CycleResult RunCycle();
    QString WaitForCard(TSmartCard& card, const QString& reader);
    // Sleeps for the time, or less when a stop comes meanwhile.
    void PauseUnlessStopped(unsigned long ms);

    WorkerOwner& m_owner;
    PcscApi& m_pcsc;
    ReadingRequest m_request;
    ServiceAnswer m_helloAnswer;
    PinText m_pin;
    // The prompt the worker waits for, while it waits; the lock orders it against Stop.
    std::mutex m_pinLock;
    std::shared_ptr<PinRequest> m_pinRequest;
    // A cycle's log lines, status texts included: each poll of the card wait counts as one.
    CycleLog m_cycleLog;
};
