#pragma once

#include "ServiceControl.h"

// The PC/SC daemon as systemd runs it: the units pcscd.service and pcscd.socket, reached
// over the system bus. With socket activation the daemon counts as running while its socket
// listens, since the first client starts it; stopping and starting take both units along.
// Any user may open the manager: systemd tells every user a unit's state, and lets a user
// other than root start or stop one where polkit allows it.
class ServiceControlSystemd : public ServiceControl
{
public:
    OpenedManager OpenManager(ManagerAccess access) override;
};

// The daemon's state from the ActiveState of its two units ("active", "inactive",
// "activating", ...; empty for a unit that systemd does not have). Unknown when it has
// neither.
ServiceState SmartCardDaemonState(const QString& serviceActiveState,
                                  const QString& socketActiveState);
