#pragma once

#include <QList>
#include <QString>

#include <memory>

// Control over the system's services, in the terms of a service control manager: a manager
// opened with some access lists the services with their states and opens one of them, which
// can be started, stopped and asked for its state. Closing is releasing the object.
// A refusal is a result (an empty pointer with its reason, a reason, Unknown); an exception
// means a fault of the backend itself.

enum class ServiceState {
    Unknown, // the state could not be asked
    Stopped,
    Pending, // starting or stopping
    Running,
};

enum class ManagerAccess {
    AllAccess, // lists the services
    Execute,   // may start and stop the services it opens
};

// Why the system did not let a backend do what it was asked, in words for the log ("no
// system bus: ..."); empty when nothing stood in the way. A call that was let may still fail,
// which the service's state then shows.
using ServiceRefusal = QString;

struct ServiceStatus
{
    QString name;
    ServiceState state = ServiceState::Unknown;
};

class ControlledService
{
public:
    virtual ~ControlledService();

    virtual ServiceRefusal Start() = 0;
    virtual ServiceRefusal Stop() = 0;
    virtual ServiceState QueryState() = 0;
};

class ServiceManager
{
public:
    virtual ~ServiceManager();

    virtual QList<ServiceStatus> ListServices() = 0;
    // Empty when there is no such service.
    virtual std::unique_ptr<ControlledService> OpenService(const QString& name) = 0;
};

struct OpenedManager
{
    std::unique_ptr<ServiceManager> manager; // empty when it cannot be opened
    ServiceRefusal refusal;                  // then why not
};

class ServiceControl
{
public:
    virtual ~ServiceControl();

    virtual OpenedManager OpenManager(ManagerAccess access) = 0;
};

// The name under which the PC/SC daemon is known to the service check.
inline const QString SmartCardServiceName = QStringLiteral("SCardSvr");

// The backend of this process: systemd where the system runs it, otherwise the daemon
// itself. Shared, so that a replacement never pulls it away from a caller that uses it.
std::shared_ptr<ServiceControl> CurrentServiceControl();

// Puts a backend in place for the whole process (tests put a fake); empty brings back the
// system's own.
void ReplaceServiceControl(std::shared_ptr<ServiceControl> backend);
