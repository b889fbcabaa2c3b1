#include "EidFlow.h"

#include "AuthenticationFlow.h"
#include "ClassApplet.h"
#include "ClassSmartCard.h"
#include "ClassSmartCardThread.h"
#include "FlowSteps.h"

#include <QBuffer>

bool RunEidFlow(FlowContext& flow)
{
    flow.card.ReadFile(EidFileKind::IdentityFile, flow.identity);
    if (const std::optional<bool> ended = GreetService(flow))
        return *ended;
    if (flow.applet.GetMessageType() == AuthenticationRequest)
        return Authenticate(flow);
    if (flow.applet.GetMessageType() != IdentificationRequest)
        return RefuseAnswer(flow, FailedNegotiation);

    Identify(flow, {EidFileKind::AddressFile, EidFileKind::PhotoFile}, [&flow] {
        return flow.applet.SendIdentityDataMessage(flow.worker.ServiceAddress(),
                                                   flow.identity.data(), flow.address.data(),
                                                   flow.photo.data(), flow.atr);
    });
    return true;
}
