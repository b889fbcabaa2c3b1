/*
 * Drives the daemon's two systemd units through blocking calls on the system bus. State queries
 * load each unit, read its properties and fold the two ActiveState strings into one ServiceState;
 * starting and stopping queue jobs, the socket unit's before the service unit's. Nothing is
 * cached, so each query asks systemd afresh.
 */
#include "ServiceControlSystemd.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <unistd.h>

namespace {

const QString Systemd = QStringLiteral("org.freedesktop.systemd1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString UnitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString ServiceUnit = QStringLiteral("pcscd.service");
const QString SocketUnit = QStringLiteral("pcscd.socket");

QDBusMessage CallManager(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Systemd, ManagerPath, ManagerInterface, method);
    call.setArguments(arguments);
    // Blocks until the answer comes. A failure is returned as an error message, so callers have to
    // check the reply.
    return QDBusConnection::systemBus().call(call);
}

QString UnitProperty(const QDBusObjectPath& unit, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        Systemd, unit.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call.setArguments({UnitInterface, name});
    const QDBusReply<QDBusVariant> reply = QDBusConnection::systemBus().call(call);
    // The value comes wrapped in a D-Bus variant. A failed call gives an empty string, which
    // ActiveState then treats like a unit that is not loaded.
    return reply.isValid() ? reply.value().variant().toString() : QString();
}

// Empty when systemd cannot be asked or has no such unit: LoadUnit also answers for a unit
// that has no file, with the load state "not-found".
QString ActiveState(const QString& unit)
{
    const QDBusReply<QDBusObjectPath> path = CallManager(QStringLiteral("LoadUnit"), {unit});
    // Any load state but "loaded" counts as no unit, so a masked one is left out too.
    if (!path.isValid() || UnitProperty(path.value(), QStringLiteral("LoadState")) != "loaded")
        return {};
    return UnitProperty(path.value(), QStringLiteral("ActiveState"));
}

ServiceState DaemonState()
{
    return SmartCardDaemonState(ActiveState(ServiceUnit), ActiveState(SocketUnit));
}

// True means that systemd accepted the job, not that it has finished: the state may still be
// Pending afterwards. "replace" lets the job displace a conflicting one already queued.
bool RunJob(const QString& method, const QString& unit)
{
    return CallManager(method, {unit, QStringLiteral("replace")}).type() ==
           QDBusMessage::ReplyMessage;
}

class SystemdService : public ControlledService
{
public:
    bool Start() override
    {
        // The socket goes first because systemd refuses to start a socket unit whose service is
        // already active. Its result is ignored; the service unit's job alone decides what Start
        // returns.
        if (!ActiveState(SocketUnit).isEmpty())
            RunJob(QStringLiteral("StartUnit"), SocketUnit);
        return RunJob(QStringLiteral("StartUnit"), ServiceUnit);
    }

    bool Stop() override
    {
        // A socket left listening would start the daemon again at the next client.
        if (!ActiveState(SocketUnit).isEmpty())
            RunJob(QStringLiteral("StopUnit"), SocketUnit);
        return RunJob(QStringLiteral("StopUnit"), ServiceUnit);
    }

    ServiceState QueryState() override { return DaemonState(); }
};

class SystemdManager : public ServiceManager
{
public:
    QList<ServiceStatus> ListServices() override
    {
        const ServiceState state = DaemonState();
        // Unknown means neither unit is available, so the service is left out of the list, not
        // shown with an unknown state.
        if (state == ServiceState::Unknown)
            return {};
        return {{SmartCardServiceName, state}};
    }

    std::unique_ptr<ControlledService> OpenService(const QString& name) override
    {
        if (name != SmartCardServiceName)
            return {};
        return std::make_unique<SystemdService>();
    }
};

} // namespace

std::unique_ptr<ServiceManager> ServiceControlSystemd::OpenManager(ManagerAccess access)
{
    if (access == ManagerAccess::AllAccess && geteuid() != 0)
        return {};
    if (!QDBusConnection::systemBus().isConnected())
        return {};
    return std::make_unique<SystemdManager>();
}

ServiceState SmartCardDaemonState(const QString& serviceActiveState,
                                  const QString& socketActiveState)
{
    if (serviceActiveState.isEmpty() && socketActiveState.isEmpty())
        return ServiceState::Unknown;
    const auto changing = [](const QString& state) {
        return state == "activating" || state == "deactivating";
    };
    // Running is tested before Pending, so a listening socket outweighs a service in transition:
    // "deactivating" with socket "active" is Running, while "activating" with socket "inactive" is
    // Pending. Whatever remains, such as "failed" or "inactive", is Stopped.
    if (serviceActiveState == "active" || serviceActiveState == "reloading" ||
        socketActiveState == "active")
        return ServiceState::Running;
    if (changing(serviceActiveState) || changing(socketActiveState))
        return ServiceState::Pending;
    return ServiceState::Stopped;
}
