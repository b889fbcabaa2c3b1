#include "FlowSteps.h"

#include "ClassApplet.h"
#include "ClassDebug.h"
#include "ClassSmartCard.h"
#include "FlowWorker.h"
#include "HeaderMask.h"

#include <QBuffer>
#include <QThread>

namespace {

constexpr unsigned long UnreadableCardPauseMs = 1000;

QString Size(const QBuffer& stream)
{
    return QString::number(stream.size());
}

} // namespace

void RejectUnreadableCard(FlowWorker& worker)
{
    worker.SendStatus(PageStatus::InvalidCard);
    worker.ShowProgress(QStringLiteral("Unable to read card"));
    QThread::msleep(UnreadableCardPauseMs);
}

Greeting GreetService(FlowContext& flow, bool cardRead)
{
    FlowWorker& worker = flow.worker;
    if (worker.StopRequested())
        return Greeting::Stopped;
    if (!cardRead || flow.identity.size() == 0) {
        RejectUnreadableCard(worker);
        return Greeting::CardUnreadable;
    }
    worker.SendStatus(PageStatus::ReadingCard);
    worker.ShowProgress(QStringLiteral("Negociating with Quillarine Server ") +
                        worker.ServiceAddress());
    flow.helloAnswer = flow.applet.SendHelloMessage(
        worker.ServiceAddress(), {.identity = flow.identity.data(), .atr = flow.atr});
    return Greeting::Answered;
}

CycleResult UnansweredGreetingEnd(Greeting greeting)
{
    Q_ASSERT(greeting != Greeting::Answered);
    return greeting == Greeting::Stopped ? CycleResult::EndWorker : CycleResult::NextCycle;
}

CycleResult RefuseAnswer(FlowContext& flow, const QString& progress)
{
    flow.worker.ShowProgress(progress);
    DebugLog(QStringLiteral("Mode = ") + flow.helloAnswer.GetMessageType());
    DebugLog(QStringLiteral("Headers = ") +
             MaskCredentialHeaders(flow.helloAnswer.GetResponseHeaders()));
    return CycleResult::EndWorker;
}

void Identify(FlowContext& flow, const IdentificationFiles& files,
              const std::function<bool()>& send)
{
    FlowWorker& worker = flow.worker;
    const ServiceAnswer& answer = flow.helloAnswer;
    worker.ShowProgress(QStringLiteral("Mode is Identification"));
    // The data message's connection opens while the card is read.
    flow.applet.ConnectAhead(worker.ServiceAddress());
    if (!worker.StopRequested() && answer.IncludeAddress()) {
        worker.ShowProgress(QStringLiteral("Reading Address"));
        flow.card.ReadFile(files.address, flow.address);
        worker.ShowProgress(QStringLiteral("Synching user with Quillarine (Address: ") +
                            Size(flow.address) + QStringLiteral(", Identity: ") +
                            Size(flow.identity) + QStringLiteral(")"));
    }
    if (!worker.StopRequested() && answer.IncludePhoto()) {
        worker.ShowProgress(QStringLiteral("Reading Picture"));
        flow.card.ReadFile(files.photo, flow.photo);
    }

    const bool complete = !(answer.IncludePhoto() && flow.photo.size() == 0) &&
                          !(answer.IncludeIdentity() && flow.identity.size() == 0) &&
                          !(answer.IncludeAddress() && flow.address.size() == 0);
    // The card leaves the reader before anything is sent.
    if (!worker.StopRequested() && answer.RemoveCard()) {
        worker.SendStatus(PageStatus::WaitRemoveCard);
        worker.WaitCardRemoved(flow.card);
    }
    if (!complete || worker.StopRequested())
        return;

    worker.ShowProgress(QStringLiteral("Synching user with Quillarine"));
    if (send())
        CompleteTransaction(flow);
}

void CompleteTransaction(FlowContext& flow)
{
    flow.worker.ShowProgress(QStringLiteral("Opening transaction"));
    flow.worker.OpenTransaction();
    // Has to follow OpenTransaction, which navigates only while no stop is requested. The flow
    // still returns NextCycle; this request is what ends the worker's loop.
    flow.worker.RequestStop();
}
