#pragma once

#include "FlowContext.h"

// The flow of the second identity card family, whose files lie in applications: three
// identity files, the hello, then an identification with the extended identity-data message.
// An authentication request is an answer it cannot take, and ends the worker.
CycleResult RunExtendedIdentityFlow(FlowContext& flow);
