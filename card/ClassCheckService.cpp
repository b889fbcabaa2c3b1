#include "ClassCheckService.h"

#include "ClassDebug.h"
#include "CodePage.h"
#include "ServiceControl.h"

#include <QThread>

#include <exception>
#include <mutex>

namespace {

constexpr int StatusQueries = 11;
constexpr std::chrono::milliseconds QueryPause{1000};

const QString NotFound = QStringLiteral("Service Smart card not found.");
const QString Restarting = QStringLiteral("Service SCardSvr not running, restarting");

std::mutex PauseLock;
ServicePause Pause;

// Held by whichever check acts on the daemon, so that a start and a restart never cross.
std::mutex DaemonLock;

void PauseBetweenQueries()
{
    ServicePause pause;
    {
        const std::lock_guard lock(PauseLock);
        pause = Pause;
    }
    if (pause)
        pause(QueryPause);
    else
        QThread::msleep(QueryPause.count());
}

void WaitForState(ControlledService& service, ServiceState wanted)
{
    for (int query = 0; query < StatusQueries; ++query) {
        if (query > 0)
            PauseBetweenQueries();
        if (service.QueryState() == wanted)
            return;
    }
}

// Runs the action on the daemon opened for starting and stopping, then closes the service
// and the manager. Without a manager or a service there is nothing to act on.
void ActOnDaemon(ServiceControl& control, const std::function<void(ControlledService&)>& action)
{
    const std::unique_ptr<ServiceManager> manager = control.OpenManager(ManagerAccess::Execute);
    if (!manager)
        return;
    const std::unique_ptr<ControlledService> service = manager->OpenService(SmartCardServiceName);
    if (service)
        action(*service);
}

void StartDaemon(ControlledService& service)
{
    service.Start();
    WaitForState(service, ServiceState::Running);
}

void RestartDaemon(ControlledService& service)
{
    service.Stop();
    WaitForState(service, ServiceState::Stopped);
    StartDaemon(service);
}

// Lists the services through a manager opened with all access and hands the listed state
// of the daemon to the action; logs when there is no manager or no daemon.
void WithListedDaemon(const std::function<void(ServiceControl&, ServiceState)>& action)
{
    try {
        const std::shared_ptr<ServiceControl> control = CurrentServiceControl();
        const std::unique_ptr<ServiceManager> manager =
            control->OpenManager(ManagerAccess::AllAccess);
        if (!manager) {
            DebugLog(NotFound);
            return;
        }
        bool listed = false;
        for (const ServiceStatus& service : manager->ListServices()) {
            if (service.name == SmartCardServiceName) {
                listed = true;
                action(*control, service.state);
            }
        }
        if (!listed)
            DebugLog(NotFound);
    } catch (const std::exception& error) {
        DebugLog(QStringLiteral("Check Serviced: ") + FromAnsi(error.what()));
    }
}

} // namespace

bool CheckService()
{
    // The UI thread never waits for a restart, which takes up to twenty seconds and leaves the
    // daemon running.
    const std::unique_lock lock(DaemonLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        DebugLog(QStringLiteral("Check Service: the daemon is being restarted"));
        return true;
    }
    WithListedDaemon([](ServiceControl& control, ServiceState listed) {
        if (listed == ServiceState::Running)
            return;
        DebugLog(Restarting);
        try {
            ActOnDaemon(control, StartDaemon);
        } catch (const std::exception&) {
            DebugLog(QStringLiteral("Unable to start service... "));
        }
    });
    return true;
}

void CheckServiceOnCardError()
{
    const std::lock_guard lock(DaemonLock);
    WithListedDaemon([](ServiceControl& control, ServiceState listed) {
        try {
            ActOnDaemon(control, RestartDaemon);
        } catch (const std::exception&) {
            // A restart that fails leaves the caller's next attempt to find out.
        }
        if (listed != ServiceState::Running)
            DebugLog(Restarting);
    });
}

void SetServicePause(ServicePause pause)
{
    const std::lock_guard lock(PauseLock);
    Pause = std::move(pause);
}
