#include "ExtendedIdentityFlow.h"

#include "ClassApplet.h"
#include "ClassSmartCard.h"
#include "FlowSteps.h"
#include "FlowWorker.h"

#include <QBuffer>

CycleResult RunExtendedIdentityFlow(FlowContext& flow)
{
    QBuffer identityMore;
    QBuffer identityMoreV2;
    identityMore.open(QIODevice::ReadWrite);
    identityMoreV2.open(QIODevice::ReadWrite);
    // The two further identity files are sent as they came, empty ones too, but not from a
    // card lost while they were read; no file is read after such a loss.
    const bool cardRead =
        flow.card.ReadFile(EidFileKind::ExtendedIdentityFile, flow.identity) &&
        flow.card.ReadFile(EidFileKind::ExtendedIdentityMoreFile, identityMore) &&
        flow.card.ReadFile(EidFileKind::ExtendedIdentityMoreV2File, identityMoreV2);

    if (const Greeting greeting = GreetService(flow, cardRead); greeting != Greeting::Answered)
        return UnansweredGreetingEnd(greeting);
    if (flow.applet.GetMessageType() != IdentificationRequest)
        return RefuseAnswer(flow, FailedNegotiation);

    Identify(flow, {EidFileKind::ExtendedAddressFile, EidFileKind::ExtendedPhotoFile}, [&] {
        return flow.applet.SendExtendedIdentityDataMessage(
            flow.worker.ServiceAddress(), flow.identity.data(), identityMore.data(),
            identityMoreV2.data(), flow.address.data(), flow.photo.data(), flow.atr);
    });
    return CycleResult::NextCycle;
}
