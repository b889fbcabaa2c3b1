#pragma once

struct FlowContext;

// The flow of a payment card: its records stand in for the identity file, and the service
// decides whether they identify the holder. No address, no photo, no authentication. False
// ends the worker: an answer that asks for neither identification nor authentication.
bool RunPaymentCardFlow(FlowContext& flow);
