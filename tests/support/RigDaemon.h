#pragma once

#include "ServiceControl.h"

#include <QStringList>

#include <chrono>
#include <memory>

#include <sys/types.h>

// The test rig's PC/SC daemon, as the client's daemon backend sees it: for the tests that stop,
// kill, restart or replace it.

// The daemon's service; none while the backend cannot open it.
std::unique_ptr<ControlledService> RigDaemon();

// True once the daemon is in the state, asked every 100 ms; false when the time runs out first.
bool WaitForRigDaemon(ServiceState state, std::chrono::milliseconds timeout);

// The pid that the daemon's pid file names; 0 when there is none.
pid_t RigDaemonPid();

// Stops the daemon and runs "pcscd" with the arguments in its place ("--config" and an empty
// folder: a daemon that lists no reader). A client may start its own daemon in the gap, so the
// stop is tried again until the daemon that runs has these arguments; false when it never does.
bool ReplaceRigDaemon(const QStringList& arguments);

// The rig's daemon, with its readers, running again after a test that stopped, killed or
// replaced it; false when it does not come up.
bool RestoreRigDaemon();
