#pragma once

struct FlowContext;

// The flow of the second identity card family, whose files lie in applications: three
// identity files, the hello, then an identification with the extended identity-data message.
// An authentication request is an answer it cannot take. False ends the worker.
bool RunExtendedIdentityFlow(FlowContext& flow);
