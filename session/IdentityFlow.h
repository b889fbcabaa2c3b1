#pragma once

#include "CardProfiles.h"
#include "FlowContext.h"

// The flow of the identity cards: reads the family's identity files, greets the service with
// the first, and goes on in the mode the service's answer asks for; only the identity card's
// own flow takes an authentication, which ends the second family's worker as any answer the
// flow cannot take. The worker also ends after a stop requested right after the first reads.
CycleResult RunIdentityFlow(FlowContext& flow, const CardFamily& family);
