#include "ServiceControlSystemd.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <stdexcept>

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

// Systemd's answer for a unit, or an exception when it gives none.
QString UnitProperty(const QDBusObjectPath& unit, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        Systemd, unit.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call.setArguments({UnitInterface, name});
    const QDBusReply<QDBusVariant> reply = QDBusConnection::systemBus().call(call);
    if (!reply.isValid())
        throw std::runtime_error(QStringLiteral("systemd gave no %1 of %2: %3")
                                     .arg(name, unit.path(), reply.error().message())
                                     .toStdString());
    return reply.value().variant().toString();
}

// Empty for a unit that systemd does not have: LoadUnit also answers for a unit that has no
// file, with the load state "not-found". A unit that is there but masked or broken keeps its
// state, and systemd says why when it is to be started.
QString ActiveState(const QString& unit)
{
    const QDBusReply<QDBusObjectPath> path = CallManager(QStringLiteral("LoadUnit"), {unit});
    if (!path.isValid())
        throw std::runtime_error(QStringLiteral("systemd did not load %1: %2")
                                     .arg(unit, path.error().message())
                                     .toStdString());
    if (UnitProperty(path.value(), QStringLiteral("LoadState")) == "not-found")
        return {};
    return UnitProperty(path.value(), QStringLiteral("ActiveState"));
}

// The service first, then its socket, in every check.
ServiceState DaemonState()
{
    const QString service = ActiveState(ServiceUnit);
    return SmartCardDaemonState(service, ActiveState(SocketUnit));
}

// Whether systemd was let to queue the job; polkit decides it for a caller other than root.
ServiceRefusal RunJob(const QString& method, const QString& unit)
{
    const QDBusMessage reply = CallManager(method, {unit, QStringLiteral("replace")});
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {};
    return QStringLiteral("systemd refused %1 of %2: %3 (%4)")
        .arg(method, unit, reply.errorMessage(), reply.errorName());
}

// Acts on the socket too where systemd has it, and tells the first refusal.
ServiceRefusal RunJobs(const QString& method)
{
    ServiceRefusal refusal;
    if (!ActiveState(SocketUnit).isEmpty())
        refusal = RunJob(method, SocketUnit);
    const ServiceRefusal serviceRefusal = RunJob(method, ServiceUnit);
    return refusal.isEmpty() ? serviceRefusal : refusal;
}

class SystemdService : public ControlledService
{
public:
    ServiceRefusal Start() override { return RunJobs(QStringLiteral("StartUnit")); }

    // A socket left listening would start the daemon again at the next client.
    ServiceRefusal Stop() override { return RunJobs(QStringLiteral("StopUnit")); }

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

// Any user may read the units' states; starting and stopping them is systemd's to allow.
OpenedManager ServiceControlSystemd::OpenManager(ManagerAccess)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {nullptr, QStringLiteral("no system bus: ") + bus.lastError().message()};
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(Systemd);
    if (!registered.isValid())
        return {nullptr,
                QStringLiteral("the system bus does not answer: ") + registered.error().message()};
    if (!registered.value())
        return {nullptr, QStringLiteral("systemd is not on the system bus")};
    return {std::make_unique<SystemdManager>(), {}};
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
