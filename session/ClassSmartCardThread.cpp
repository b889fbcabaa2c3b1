#include "ClassSmartCardThread.h"

#include "CardTable.h"
#include "ClassApplet.h"
#include "ClassDebug.h"
#include "ClassSmartCard.h"
#include "CodePage.h"
#include "IdentityFlow.h"
#include "IdleTime.h"
#include "PaymentCardFlow.h"
#include "PinRequest.h"
#include "SanitizerMarks.h"
#include "ThreadHandOver.h"
#include "UrlAddress.h"
#include "WorkerOwner.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <algorithm>

namespace {

// Beyond this the machine counts as left alone, and the reader is not polled.
constexpr quint32 MaxIdleSeconds = 300;
constexpr unsigned long CardPollPauseMs = 500;
constexpr unsigned long RemovalPollPauseMs = 50;
// A card poll's length: up to a second's wait for a card, then the pause. Cycles without a
// reader keep to it, instead of keeping a core busy.
constexpr unsigned long CardPollPeriodMs = 1000 + CardPollPauseMs;

// Seconds since the last keyboard or mouse input.
quint32 IdleSeconds()
{
    return IdleTime::IdleMilliseconds() / 1000;
}

// Every flow greets the service once it has read the card's first file: the connection for
// that opens meanwhile.
CycleResult RunFlow(const CardFamily& family, FlowContext& flow)
{
    flow.applet.ConnectAhead(flow.worker.ServiceAddress());
    switch (family.flow) {
    case CardFlow::Eid:
    case CardFlow::ExtendedIdentity:
        return RunIdentityFlow(flow, family);
    case CardFlow::Payment:
        return RunPaymentCardFlow(flow);
    }
    return CycleResult::NextCycle;
}

} // namespace

TSmartCardThread::TSmartCardThread(WorkerOwner& owner, PcscApi& pcsc, ReadingRequest request)
    : m_owner(owner)
    , m_pcsc(pcsc)
    , m_request(std::move(request))
{}

TSmartCardThread::~TSmartCardThread()
{
    SanitizerMarks::Acquire(this);
}

// Qt orders the end of the body before the deletion that follows it (finished, then
// deleteLater) by locks the thread sanitizer cannot see into; the mark tells it.
void TSmartCardThread::run()
{
    Execute();
    SanitizerMarks::Release(this);
}

void TSmartCardThread::Execute()
{
    // Written on the worker's own thread, so that its lines can be told from another's.
    DebugLog(QStringLiteral("Card worker started for ") + m_request.serviceAddress);
    while (!isInterruptionRequested()) {
        // A cycle that failed ends; the next one starts afresh.
        try {
            if (RunCycle() == CycleResult::EndWorker)
                break;
        } catch (const std::exception& error) {
            DebugLog(QStringLiteral("Card cycle failed: ") + FromAnsi(error.what()));
        } catch (...) {
            DebugLog(QStringLiteral("Card cycle failed: unknown error"));
        }
    }
    m_owner.CleanThread(this);
}

// The streams go before the card and the applet.
CycleResult TSmartCardThread::RunCycle()
{
    m_cycleLog.BeginCycle();
    TSmartCard card(*this, m_pcsc);
    TApplet applet(m_owner, m_request.navigatorText);

    const CardValue<QString> found = card.FindReader();
    if (!found.Done()) {
        ShowProgress(QStringLiteral("Unable to find any reader!"));
        SendStatus(PageStatus::TerminalListError);
        PauseUnlessStopped(CardPollPeriodMs);
        return CycleResult::NextCycle;
    }
    const QString& reader = found.value;
    m_request.serviceAddress = ComposeUrl(m_request.pageAddress, m_request.serviceAddress);
    ShowProgress(QStringLiteral("Waiting for card in: ") + reader);
    SendStatus(PageStatus::WaitInsertCard);

    QBuffer identity;
    QBuffer address;
    QBuffer photo;
    for (QBuffer* stream : {&identity, &address, &photo})
        stream->open(QIODevice::ReadWrite);

    const QString atr = WaitForCard(card, reader);
    ShowProgress(QStringLiteral("Stopped waiting in: ") + reader);
    if (isInterruptionRequested())
        return CycleResult::EndWorker;
    ShowProgress(QStringLiteral("Analyzing Card in: ") + reader);

    const CardProfile* profile = ProfileForAtr(atr);
    if (!profile) {
        RejectCard(card, atr);
        return CycleResult::NextCycle;
    }
    FlowContext flow{*this, card, applet, atr, identity, address, photo, m_helloAnswer};
    return RunFlow(*profile->family, flow);
}

// The card's ATR text, or empty text when a stop was requested first.
QString TSmartCardThread::WaitForCard(TSmartCard& card, const QString& reader)
{
    QString atr;
    while (!isInterruptionRequested() && atr.isEmpty()) {
        m_cycleLog.BeginCycle();
        if (IdleSeconds() > MaxIdleSeconds) {
            ShowProgress(QStringLiteral("Machine is sleeping, Quillarine too"));
        } else {
            ShowProgress(QStringLiteral("Waiting for card in: ") + reader);
            atr = card.WaitCard().value;
        }
        if (atr.isEmpty())
            msleep(CardPollPauseMs);
    }
    return atr;
}

void TSmartCardThread::SendStatus(PageStatus status)
{
    const QString script = m_request.statusFunction + QStringLiteral("(\"status\", \"") +
                           PageStatusText(status) + QStringLiteral("\");");
    RunOnUiThread([this, &script] {
        if (!isInterruptionRequested())
            m_owner.ExecuteScript(script);
    });
}

void TSmartCardThread::ShowProgress(const QString& text)
{
    if (isInterruptionRequested())
        return;
    const WorkerOwner::StatusLine line = m_cycleLog.Admits(text) ? WorkerOwner::StatusLine::Written
                                                                 : WorkerOwner::StatusLine::LeftOut;
    RunOnUiThread([this, &text, line] { m_owner.ShowStatus(text, line); });
}

void TSmartCardThread::PauseUnlessStopped(unsigned long ms)
{
    const QDeadlineTimer deadline(static_cast<qint64>(ms));
    while (!isInterruptionRequested() && !deadline.hasExpired())
        msleep(static_cast<unsigned long>(
            std::min<qint64>(RemovalPollPauseMs, deadline.remainingTime())));
}

void TSmartCardThread::WaitCardRemoved(TSmartCard& card)
{
    while (!isInterruptionRequested() && card.WaitRemoveCard())
        msleep(RemovalPollPauseMs);
}

void TSmartCardThread::OpenTransaction()
{
    RunOnUiThread([this] {
        if (!isInterruptionRequested())
            m_owner.NavigateTo(ComposeUrl(m_request.pageAddress, m_request.postProcessAddress));
    });
}

void TSmartCardThread::RejectCard(TSmartCard& card, const QString& atr)
{
    SendStatus(PageStatus::InvalidCard);
    ShowProgress(QStringLiteral("Invalid card (ATR: ") + atr + QStringLiteral(")"));
    WaitCardRemoved(card);
}

void TSmartCardThread::Stop()
{
    requestInterruption();
    std::shared_ptr<PinRequest> request;
    {
        std::lock_guard locker(m_pinLock);
        request = m_pinRequest;
    }
    if (!request)
        return;
    request->Withdraw();
    m_owner.CancelPin();
}

void TSmartCardThread::AskPin()
{
    m_pin.Clear();
    auto request = std::make_shared<PinRequest>();
    {
        std::lock_guard locker(m_pinLock);
        if (isInterruptionRequested())
            return;
        m_pinRequest = request;
    }
    PostToUiThread([this, request] { m_owner.AskPin(request); });
    request->Wait(m_pin);
    std::lock_guard locker(m_pinLock);
    m_pinRequest.reset();
}

// The one way from the worker to the UI thread. The UI thread runs the call between its
// events, in WaitForThread's passes too, so it never waits for a worker that waits for it.
void TSmartCardThread::RunOnUiThread(const std::function<void()>& call)
{
    QMetaObject::invokeMethod(this, ThreadHandOver<const std::function<void()>&>(call),
                              Qt::BlockingQueuedConnection);
}

void TSmartCardThread::PostToUiThread(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, ThreadHandOver<std::function<void()>>(std::move(call)),
                              Qt::QueuedConnection);
}

void TSmartCardThread::WriteLog(const QString& text)
{
    if (m_cycleLog.Admits(text))
        TSmartCardOwner::WriteLog(text);
}

void TSmartCardThread::BringWindowToFront()
{
    m_owner.BringToFront();
}
