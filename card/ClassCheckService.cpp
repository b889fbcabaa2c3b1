#include "ClassCheckService.h"

#include "ClassDebug.h"
#include "CodePage.h"
#include "ServiceControl.h"

#include <QSet>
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

// A process that may not act on the daemon would say so at every check, every 30 s: each
// reason is logged once for the backend in use, which a process keeps for its life.
class RefusalNotices
{
public:
    void Tell(const std::shared_ptr<ServiceControl>& backend, const QString& notice)
    {
        if (backend != m_backend) {
            m_backend = backend;
            m_told.clear();
        }
        if (!m_told.contains(notice)) {
            m_told.insert(notice);
            DebugLog(notice);
        }
    }

private:
    std::shared_ptr<ServiceControl> m_backend;
    QSet<QString> m_told;
};

// Only used under DaemonLock.
RefusalNotices Notices;

using DaemonAction = std::function<ServiceRefusal(ControlledService&)>;

// Runs the action on the daemon opened for starting and stopping, then closes the service
// and the manager. Without a manager or a service there is nothing to act on.
void ActOnDaemon(const std::shared_ptr<ServiceControl>& control, const DaemonAction& action)
{
    const OpenedManager opened = control->OpenManager(ManagerAccess::Execute);
    ServiceRefusal refusal = opened.refusal;
    if (opened.manager) {
        const std::unique_ptr<ControlledService> service =
            opened.manager->OpenService(SmartCardServiceName);
        if (service)
            refusal = action(*service);
    }
    if (!refusal.isEmpty())
        Notices.Tell(control,
                     QStringLiteral("Check Service: the daemon cannot be restarted: ") + refusal);
}

// A start that was refused is not waited for: it would hold the caller for ten seconds.
ServiceRefusal StartDaemon(ControlledService& service)
{
    const ServiceRefusal refusal = service.Start();
    if (refusal.isEmpty())
        WaitForState(service, ServiceState::Running);
    return refusal;
}

ServiceRefusal RestartDaemon(ControlledService& service)
{
    const ServiceRefusal refusal = service.Stop();
    if (!refusal.isEmpty())
        return refusal;
    WaitForState(service, ServiceState::Stopped);
    return StartDaemon(service);
}

// Lists the services through a manager opened with all access and hands the listed state
// of the daemon to the action; logs when there is no manager or no daemon.
void WithListedDaemon(
    const std::function<void(const std::shared_ptr<ServiceControl>&, ServiceState)>& action)
{
    try {
        const std::shared_ptr<ServiceControl> control = CurrentServiceControl();
        const OpenedManager opened = control->OpenManager(ManagerAccess::AllAccess);
        if (!opened.manager) {
            Notices.Tell(control, QStringLiteral("Check Service: the daemon cannot be checked: ") +
                                      opened.refusal);
            return;
        }
        bool listed = false;
        for (const ServiceStatus& service : opened.manager->ListServices()) {
            if (service.name == SmartCardServiceName) {
                listed = true;
                action(control, service.state);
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
    WithListedDaemon([](const std::shared_ptr<ServiceControl>& control, ServiceState listed) {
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
    WithListedDaemon([](const std::shared_ptr<ServiceControl>& control, ServiceState listed) {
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
