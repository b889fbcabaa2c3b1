#pragma once

#include "ServiceControl.h"

#include <chrono>
#include <memory>

// The test rig's PC/SC daemon, as the client's daemon backend sees it: for the tests that stop,
// restart or replace it.

// The daemon's service; none while the backend cannot open it.
std::unique_ptr<ControlledService> RigDaemon();

// True once the daemon is in the state, asked every 100 ms; false when the time runs out first.
bool WaitForRigDaemon(ServiceState state, std::chrono::milliseconds timeout);
