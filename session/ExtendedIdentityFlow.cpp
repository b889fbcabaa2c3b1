#include "ExtendedIdentityFlow.h"

#include "ClassApplet.h"
#include "ClassSmartCard.h"
#include "ClassSmartCardThread.h"
#include "FlowSteps.h"

#include <QBuffer>

bool RunExtendedIdentityFlow(FlowContext& flow)
{
    QBuffer identityMore;
    QBuffer identityMoreV2;
    identityMore.open(QIODevice::ReadWrite);
    identityMoreV2.open(QIODevice::ReadWrite);
    // The two further identity files are sent as they came, empty ones too.
    flow.card.ReadFile(EidFileKind::ExtendedIdentityFile, flow.identity);
    flow.card.ReadFile(EidFileKind::ExtendedIdentityMoreFile, identityMore);
    flow.card.ReadFile(EidFileKind::ExtendedIdentityMoreV2File, identityMoreV2);

    if (const std::optional<bool> ended = GreetService(flow))
        return *ended;
    if (flow.applet.GetMessageType() != IdentificationRequest)
        return RefuseAnswer(flow, FailedNegotiation);

    Identify(flow, {EidFileKind::ExtendedAddressFile, EidFileKind::ExtendedPhotoFile}, [&] {
        return flow.applet.SendExtendedIdentityDataMessage(
            flow.worker.ServiceAddress(), flow.identity.data(), identityMore.data(),
            identityMoreV2.data(), flow.address.data(), flow.photo.data(), flow.atr);
    });
    return true;
}
