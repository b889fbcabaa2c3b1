#include "PaymentCardFlow.h"

#include "ClassApplet.h"
#include "ClassSmartCard.h"
#include "FlowSteps.h"
#include "FlowWorker.h"

#include <QBuffer>

CycleResult RunPaymentCardFlow(FlowContext& flow)
{
    FlowWorker& worker = flow.worker;
    TApplet& applet = flow.applet;
    flow.card.ReadPaymentCard(flow.identity);
    // The service hears of the card even when it carries no payment application.
    flow.helloAnswer =
        applet.SendHelloMessage(worker.ServiceAddress(), flow.identity.data(), flow.atr);

    const QString type = applet.GetMessageType();
    if (type == AuthenticationRequest || flow.identity.size() == 0) {
        worker.RejectCard(flow.card, flow.atr);
        return CycleResult::NextCycle;
    }
    if (type != IdentificationRequest)
        return RefuseAnswer(flow,
                            FailedNegotiation + QStringLiteral(" (") + type + QStringLiteral(")"));

    if (applet.SendIdentityDataMessage(worker.ServiceAddress(), flow.identity.data(),
                                       flow.address.data(), flow.photo.data(), flow.atr))
        CompleteTransaction(flow);
    // The identity-data answer's own flag; after a finished exchange the worker is stopping
    // and this returns at once.
    if (applet.RemoveCard())
        worker.WaitCardRemoved(flow.card);
    return CycleResult::NextCycle;
}
