#include "FlowSteps.h"

#include "ClassApplet.h"
#include "ClassDebug.h"
#include "ClassSmartCard.h"
#include "ClassSmartCardThread.h"

#include <QBuffer>

namespace {

constexpr unsigned long UnreadableCardPauseMs = 1000;

QString Size(const QBuffer& stream)
{
    return QString::number(stream.size());
}

} // namespace

std::optional<bool> GreetService(FlowContext& flow)
{
    TSmartCardThread& worker = flow.worker;
    if (worker.isInterruptionRequested())
        return false;
    if (flow.identity.size() == 0) {
        worker.SendStatus(QStringLiteral("INVALID_CARD"));
        worker.ShowProgress(QStringLiteral("Unable to read card"));
        QThread::msleep(UnreadableCardPauseMs);
        return true;
    }
    worker.SendStatus(QStringLiteral("READING_CARD"));
    worker.ShowProgress(QStringLiteral("Negociating with Quillarine Server ") +
                        worker.ServiceAddress());
    flow.helloAnswer =
        flow.applet.SendHelloMessage(worker.ServiceAddress(), flow.identity.data(), flow.atr);
    return std::nullopt;
}

bool RefuseAnswer(FlowContext& flow, const QString& progress)
{
    flow.worker.ShowProgress(progress);
    DebugLog(QStringLiteral("Mode = ") + flow.applet.GetMessageType());
    DebugLog(QStringLiteral("Headers = ") + flow.applet.GetResponseHeaders());
    return false;
}

void Identify(FlowContext& flow, const IdentificationFiles& files,
              const std::function<bool()>& send)
{
    TSmartCardThread& worker = flow.worker;
    const TApplet& applet = flow.applet;
    worker.ShowProgress(QStringLiteral("Mode is Identification"));
    if (!worker.isInterruptionRequested() && applet.IncludeAddress()) {
        worker.ShowProgress(QStringLiteral("Reading Address"));
        flow.card.ReadFile(files.address, flow.address);
        worker.ShowProgress(QStringLiteral("Synching user with Quillarine (Address: ") +
                            Size(flow.address) + QStringLiteral(", Identity: ") +
                            Size(flow.identity) + QStringLiteral(")"));
    }
    if (!worker.isInterruptionRequested() && applet.IncludePhoto()) {
        worker.ShowProgress(QStringLiteral("Reading Picture"));
        flow.card.ReadFile(files.photo, flow.photo);
    }

    const bool complete = !(applet.IncludePhoto() && flow.photo.size() == 0) &&
                          !(applet.IncludeIdentity() && flow.identity.size() == 0) &&
                          !(applet.IncludeAddress() && flow.address.size() == 0);
    // The card leaves the reader before anything is sent.
    if (!worker.isInterruptionRequested() && applet.RemoveCard()) {
        worker.SendStatus(QStringLiteral("WAIT_REMOVE_CARD"));
        worker.WaitCardRemoved(flow.card);
    }
    if (!complete || worker.isInterruptionRequested())
        return;

    worker.ShowProgress(QStringLiteral("Synching user with Quillarine"));
    if (send())
        CompleteTransaction(flow);
}

void CompleteTransaction(FlowContext& flow)
{
    flow.worker.ShowProgress(QStringLiteral("Opening transaction"));
    flow.worker.OpenTransaction();
    flow.worker.requestInterruption();
}
