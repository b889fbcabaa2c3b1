/*
 * Takes the identity card from its first file through the greeting to authentication or
 * identification, as the answer's message type decides.
 */
#include "EidFlow.h"

#include "AuthenticationFlow.h"
#include "ClassApplet.h"
#include "ClassSmartCard.h"
#include "FlowSteps.h"
#include "FlowWorker.h"

#include <QBuffer>

CycleResult RunEidFlow(FlowContext& flow)
{
    const bool cardRead = flow.card.ReadFile(EidFileKind::IdentityFile, flow.identity);
    if (const Greeting greeting = GreetService(flow, cardRead); greeting != Greeting::Answered)
        return UnansweredGreetingEnd(greeting);
    if (flow.applet.GetMessageType() == AuthenticationRequest) {
        Authenticate(flow);
        return CycleResult::NextCycle;
    }
    if (flow.applet.GetMessageType() != IdentificationRequest)
        return RefuseAnswer(flow, FailedNegotiation);

    // Identify calls the lambda after its reads, so the buffers are filled by then; a file the
    // service did not ask for goes out empty.
    Identify(flow, {EidFileKind::AddressFile, EidFileKind::PhotoFile}, [&flow] {
        return flow.applet.SendIdentityDataMessage(flow.worker.ServiceAddress(),
                                                   flow.identity.data(), flow.address.data(),
                                                   flow.photo.data(), flow.atr);
    });
    return CycleResult::NextCycle;
}
