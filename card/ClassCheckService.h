#pragma once

#include <chrono>
#include <functional>

// Keeps the PC/SC daemon ("SCardSvr") running, through the process's service backend. What
// the system does not let the process do (no system bus, a start refused) is logged once for
// the process, with the system's reason.

// Starts the daemon when the service listing shows it not running; does nothing while a
// restart runs. Always true.
bool CheckService();

// Restarts the daemon whatever its state: called when a PC/SC context cannot be had.
// Blocks for up to about 20 s, after a check that runs meanwhile.
void CheckServiceOnCardError();

// The pause between two status queries while the daemon starts or stops (1000 ms each).
using ServicePause = std::function<void(std::chrono::milliseconds)>;

// Replaces the pause for the whole process; empty brings back the real sleep. For tests,
// which must not wait 20 s for a restart.
void SetServicePause(ServicePause pause);
