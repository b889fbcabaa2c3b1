// The service check where systemd runs the PC/SC daemon, as the kiosk's user makes it: over a
// system bus of the test's own (dbus-daemon, pointed to through DBUS_SYSTEM_BUS_ADDRESS), to
// a stand-in for systemd's manager, from a process of its own that is not root.
#include "ClassCheckService.h"
#include "ClassDebug.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "ServiceControlDaemon.h"
#include "ServiceControlSystemd.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString NotFound = QStringLiteral("Service Smart card not found.");
const QString Restarting = QStringLiteral("Service SCardSvr not running, restarting");
const QString Unchecked = QStringLiteral("Check Service: the daemon cannot be checked: ");
const QString Unrestarted = QStringLiteral("Check Service: the daemon cannot be restarted: ");

constexpr uid_t Nobody = 65534;

// The user whom the checks run as: nobody where the test is root.
uid_t CheckingUser()
{
    return geteuid() == 0 ? Nobody : geteuid();
}

using Backend = std::function<std::shared_ptr<ServiceControl>()>;

std::shared_ptr<ServiceControl> Systemd()
{
    return std::make_shared<ServiceControlSystemd>();
}

// Runs the checks in a process of its own, as the given user, on the bus at that address, and
// gives the messages that process logged.
QStringList LoggedByAProcessOfItsOwn(const QByteArray& busAddress, uid_t user,
                                     const std::function<void()>& checks,
                                     const Backend& backend = Systemd)
{
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (user != geteuid() && (setgroups(0, nullptr) != 0 || setgid(user) != 0 ||
                                  setuid(user) != 0 || geteuid() != user))
            _exit(3);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.constData(), 1);
        ReplaceServiceControl(backend());
        SetServicePause([](std::chrono::milliseconds) {});
        QByteArray messages;
        {
            const LogCapture log;
            checks();
            messages = log.Messages().join(QLatin1Char('\n')).toUtf8();
        }
        const bool written = write(channel[1], messages.constData(), messages.size()) ==
                             static_cast<ssize_t>(messages.size());
        _exit(written ? 0 : 4);
    }
    close(channel[1]);
    QByteArray messages;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        messages.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the checking process ended " << status;
    return messages.isEmpty() ? QStringList() : QString::fromUtf8(messages).split('\n');
}

// Between two checks, so that the log's leaving out of a repeated message hides nothing.
void Checks(const std::function<void()>& first, const std::function<void()>& second = {})
{
    first();
    if (second) {
        DebugLog(QStringLiteral("second"));
        second();
    }
}

class ServiceBusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Folder = new QTemporaryDir;
        // The checking user reaches the bus's socket in it.
        QFile::setPermissions(Folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadGroup);
        const QString config = Folder->filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<busconfig><type>system</type>"
                                  "<listen>unix:path=%1</listen><auth>EXTERNAL</auth>"
                                  "<policy context=\"default\"><allow user=\"*\"/>"
                                  "<allow own=\"*\"/><allow send_destination=\"*\"/>"
                                  "<allow receive_sender=\"*\"/>"
                                  "</policy></busconfig>")
                       .arg(Folder->filePath(QStringLiteral("bus")))
                       .toUtf8());
        file.close();
        Bus = new QProcess;
        Bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Bus->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
        ASSERT_TRUE(Bus->waitForReadyRead(10000)) << "dbus-daemon (scripts/setup installs it)";
        Address = Bus->readLine().trimmed();
    }

    static void TearDownTestSuite()
    {
        Bus->kill();
        Bus->waitForFinished();
        delete Bus;
        delete Folder;
    }

    void TearDown() override { StopStandIn(); }

    void StopStandIn()
    {
        if (m_standIn.state() != QProcess::NotRunning) {
            m_standIn.kill();
            m_standIn.waitForFinished();
        }
    }

    void StartStandIn(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromUtf8(Address));
        m_standIn.setProcessEnvironment(environment);
        m_standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_standIn.start(QStringLiteral(SYSTEMD_STAND_IN), arguments);
        ASSERT_TRUE(m_standIn.waitForReadyRead(10000));
        ASSERT_EQ(m_standIn.readLine(), "ready\n");
    }

    // The calls to systemd's manager since the last look, each "uid method arguments".
    QStringList ManagerCalls()
    {
        m_standIn.waitForReadyRead(100);
        return QString::fromUtf8(m_standIn.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QStringList Logged(const std::function<void()>& checks, uid_t user = CheckingUser())
    {
        return LoggedByAProcessOfItsOwn(Address, user, checks);
    }

    static inline QTemporaryDir* Folder = nullptr;
    static inline QProcess* Bus = nullptr;
    static inline QByteArray Address;
    QProcess m_standIn;
};

TEST_F(ServiceBusTest, AnyUserReadsTheDaemonsStateAndLeavesARunningDaemonAlone)
{
    // With socket activation the daemon counts as running while its socket listens.
    for (const char* service : {"active", "inactive"}) {
        StartStandIn({QStringLiteral("pcscd.service=") + service, "pcscd.socket=active"});
        EXPECT_EQ(Logged([] { CheckService(); }), QStringList());
        const QString user = QString::number(CheckingUser());
        EXPECT_EQ(ManagerCalls(),
                  QStringList({user + " LoadUnit pcscd.service", user + " LoadUnit pcscd.socket"}));
        StopStandIn();
    }
}

TEST_F(ServiceBusTest, AStoppedDaemonIsStartedAndACardErrorRestartsIt)
{
    // The kiosk's user where polkit allows it, and root as before.
    for (const uid_t user : QList<uid_t>{CheckingUser(), geteuid()}) {
        StartStandIn({"pcscd.service=inactive", "pcscd.socket=inactive"});
        EXPECT_EQ(Logged([] { Checks(CheckService, CheckServiceOnCardError); }, user),
                  QStringList({Restarting, "second"}));
        QStringList jobs;
        for (const QString& call : ManagerCalls()) {
            if (!call.contains(QStringLiteral(" LoadUnit ")))
                jobs << call;
        }
        const QString caller = QString::number(user);
        EXPECT_EQ(jobs, QStringList({caller + " StartUnit pcscd.socket replace",
                                     caller + " StartUnit pcscd.service replace",
                                     caller + " StopUnit pcscd.socket replace",
                                     caller + " StopUnit pcscd.service replace",
                                     caller + " StartUnit pcscd.socket replace",
                                     caller + " StartUnit pcscd.service replace"}));
        StopStandIn();
    }
}

TEST_F(ServiceBusTest, ARefusedRestartIsLoggedOnceWithSystemdsReason)
{
    StartStandIn({"--refuse", "pcscd.service=inactive", "pcscd.socket=inactive"});
    const QString reason = QStringLiteral(": Interactive authentication required. "
                                          "(org.freedesktop.DBus.Error."
                                          "InteractiveAuthorizationRequired)");
    EXPECT_EQ(
        Logged([] {
            Checks(CheckService, CheckService);
            DebugLog(QStringLiteral("third"));
            CheckServiceOnCardError();
            DebugLog(QStringLiteral("fourth"));
            CheckServiceOnCardError();
        }),
        QStringList({Restarting, Unrestarted + "systemd refused StartUnit of pcscd.socket" + reason,
                     "second", Restarting, "third",
                     Unrestarted + "systemd refused StopUnit of pcscd.socket" + reason, Restarting,
                     "fourth", Restarting}));
}

TEST_F(ServiceBusTest, OnlyADaemonThatSystemdDoesNotHaveIsNotFound)
{
    StartStandIn({});
    EXPECT_EQ(Logged([] { Checks(CheckService, CheckServiceOnCardError); }),
              QStringList({NotFound, "second", NotFound}));
}

TEST_F(ServiceBusTest, WithoutSystemdOrWithoutABusTheCheckSaysSoOnce)
{
    EXPECT_EQ(Logged([] { Checks(CheckService, CheckService); }),
              QStringList({Unchecked + "systemd is not on the system bus", "second"}));

    const QByteArray nowhere = "unix:path=" + QFile::encodeName(Folder->filePath("nowhere"));
    const QStringList logged = LoggedByAProcessOfItsOwn(
        nowhere, CheckingUser(), [] { Checks(CheckService, CheckServiceOnCardError); });
    ASSERT_EQ(logged.size(), 2) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].startsWith(Unchecked + "no system bus: ")) << logged[0].toStdString();
    EXPECT_EQ(logged[1], "second");

    // Where systemd does not run the daemon, only root may act on it.
    EXPECT_EQ(
        LoggedByAProcessOfItsOwn(
            nowhere, CheckingUser(), [] { Checks(CheckService, CheckServiceOnCardError); },
            [] { return std::make_shared<ServiceControlDaemon>(); }),
        QStringList({Unchecked + "without systemd only root may start and stop pcscd", "second"}));
}

} // namespace
