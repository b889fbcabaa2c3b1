#pragma once

struct FlowContext;

// The flow of the identity card: reads its identity file, greets the service with it, and
// goes on in the mode the service's answer asks for. False ends the worker: a stop requested
// right after the first read, or an answer the flow cannot take.
bool RunEidFlow(FlowContext& flow);
