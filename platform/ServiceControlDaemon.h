#pragma once

#include "ServiceControl.h"

// The PC/SC daemon as its own service, where no service manager looks after it: its pid
// file tells whether it runs, running "pcscd" starts it (the program detaches itself) and
// SIGTERM stops it. Opening the manager with all access needs root: an ordinary user could
// read the daemon's state but never start it.
class ServiceControlDaemon : public ServiceControl
{
public:
    OpenedManager OpenManager(ManagerAccess access) override;
};
