#pragma once

#include "FlowContext.h"

// The flow of a payment card: its records stand in for the identity file, and the service
// decides whether they identify the holder. No address, no photo, no authentication. An
// answer that asks for neither identification nor authentication ends the worker.
CycleResult RunPaymentCardFlow(FlowContext& flow);
