// A stand-in for systemd's manager on a system bus of a test's own: it answers for the units
// named on its command line, with the active state given there, and for any other unit as
// systemd does for one it does not have (load state "not-found"). A start or a stop takes
// effect at once, or with --refuse is refused as systemd refuses a caller whom polkit does not
// allow. Each call to the manager is a line on standard output: the caller's uid, the method
// and its arguments. "ready" comes first, once the stand-in owns systemd's name.
//   systemd-stand-in [--refuse] [UNIT=ACTIVESTATE ...]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringList>

#include <cstdio>

namespace {

const QString ManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString UnitPathPrefix = ManagerPath + QStringLiteral("/unit/");

// systemd's object path of a unit: every character but letters and digits as _ and its hex.
QString UnitPath(const QString& unit)
{
    QString label;
    for (const QChar c : unit) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            label += c;
        else
            label += QStringLiteral("_%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return UnitPathPrefix + label;
}

class SystemdStandIn : public QDBusVirtualObject
{
public:
    SystemdStandIn(QMap<QString, QString> activeStates, bool refuse)
        : m_activeStates(std::move(activeStates))
        , m_refuse(refuse)
    {
        for (const QString& unit : m_activeStates.keys())
            m_units[UnitPath(unit)] = unit;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        if (message.path() == ManagerPath &&
            message.interface() == QStringLiteral("org.freedesktop.systemd1.Manager"))
            return bus.send(Manage(message, bus));
        if (message.path().startsWith(UnitPathPrefix) && message.member() == "Get" &&
            message.arguments().size() == 2)
            return bus.send(message.createReply(QVariant::fromValue(
                QDBusVariant(Property(message.path(), message.arguments()[1].toString())))));
        return false;
    }

private:
    QDBusMessage Manage(const QDBusMessage& message, const QDBusConnection& bus)
    {
        QStringList line{QString::number(bus.interface()->serviceUid(message.service()).value()),
                         message.member()};
        for (const QVariant& argument : message.arguments())
            line << argument.toString();
        std::printf("%s\n", qPrintable(line.join(QLatin1Char(' '))));
        std::fflush(stdout);

        const QString unit = message.arguments().value(0).toString();
        if (message.member() == "LoadUnit") {
            m_units[UnitPath(unit)] = unit;
            return message.createReply(QVariant::fromValue(QDBusObjectPath(UnitPath(unit))));
        }
        const bool start = message.member() == "StartUnit";
        if (!start && message.member() != "StopUnit")
            return message.createErrorReply(QDBusError::UnknownMethod, message.member());
        if (m_refuse)
            return message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"),
                QStringLiteral("Interactive authentication required."));
        if (!m_activeStates.contains(unit))
            return message.createErrorReply(QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
                                            QStringLiteral("Unit %1 not found.").arg(unit));
        m_activeStates[unit] = start ? QStringLiteral("active") : QStringLiteral("inactive");
        return message.createReply(
            QVariant::fromValue(QDBusObjectPath(ManagerPath + QStringLiteral("/job/1"))));
    }

    QString Property(const QString& path, const QString& name) const
    {
        const QString unit = m_units.value(path);
        const bool known = m_activeStates.contains(unit);
        if (name == "LoadState")
            return known ? QStringLiteral("loaded") : QStringLiteral("not-found");
        if (name == "ActiveState")
            return m_activeStates.value(unit, QStringLiteral("inactive"));
        return {};
    }

    QMap<QString, QString> m_activeStates;
    QMap<QString, QString> m_units; // by object path
    const bool m_refuse;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QMap<QString, QString> activeStates;
    bool refuse = false;
    for (const QString& argument : application.arguments().mid(1)) {
        if (argument == "--refuse")
            refuse = true;
        else
            activeStates[argument.section(QLatin1Char('='), 0, 0)] =
                argument.section(QLatin1Char('='), 1);
    }
    SystemdStandIn standIn(activeStates, refuse);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.registerVirtualObject(ManagerPath, &standIn, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.systemd1"))) {
        std::fprintf(stderr, "systemd-stand-in: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
