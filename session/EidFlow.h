#pragma once

#include "FlowContext.h"

// The flow of the identity card: reads its identity file, greets the service with it, and
// goes on in the mode the service's answer asks for. It ends the worker after a stop
// requested right after the first read, or on an answer the flow cannot take.
CycleResult RunEidFlow(FlowContext& flow);
