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
    flow.helloAnswer = applet.SendHelloMessage(worker.ServiceAddress(),
                                               {.identity = flow.identity.data(), .atr = flow.atr});

    const QString type = flow.helloAnswer.GetMessageType();
    if (flow.helloAnswer.IsAuthenticationRequest() || flow.identity.size() == 0) {
        worker.RejectCard(flow.card, flow.atr);
        return CycleResult::NextCycle;
    }
    if (type != IdentificationRequest)
        return RefuseAnswer(flow,
                            FailedNegotiation + QStringLiteral(" (") + type + QStringLiteral(")"));

    const ServiceAnswer answer = applet.SendIdentityDataMessage(
        worker.ServiceAddress(), {.identityParts = PlainIdentity(flow.identity.data()),
                                  .address = flow.address.data(),
                                  .photo = flow.photo.data(),
                                  .atr = flow.atr});
    if (answer.IsFinished())
        CompleteTransaction(flow);
    // The identity-data answer's own flag; after a finished exchange the worker is stopping
    // and this returns at once.
    if (answer.RemoveCard())
        worker.WaitCardRemoved(flow.card);
    return CycleResult::NextCycle;
}
