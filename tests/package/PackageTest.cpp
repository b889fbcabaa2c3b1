// The package as a terminal gets it, unpacked and run in place: what it holds and asks for,
// the programs' version, a reading by the packaged quillarine-read against the service
// counterpart and the virtual card, and the kiosk session with the packaged client.
#include "CardInReader.h"
#include "ClientInstall.h"
#include "DemoService.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "KioskDisplay.h"
#include "ProcessTable.h"
#include "ProductVersion.h"
#include "QtPrinters.h"
#include "ReadToolRun.h"
#include "TestFolder.h"
#include "TestInstallation.h"
#include "X11Session.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;

// PACKAGE_DIR comes from the build. The folder holds the .deb file itself and, under root, the
// tree unpacked from it. Each path below is built from the ones above it, so their order matters.
const QString PackageDir = QStringLiteral(PACKAGE_DIR);
const QString Root = PackageDir + QStringLiteral("/root");
const QString ProgramFolder = Root + QStringLiteral("/opt/quillarine/client/bin/");
const QString Client = ProgramFolder + QStringLiteral("quillarine");
const QString ReadTool = ProgramFolder + QStringLiteral("quillarine-read");
const QString Session = ProgramFolder + QStringLiteral("quillarine-session");
constexpr char ServiceAddress[] = "127.0.0.20";

// Gives the program its whole input at once and collects both outputs after its end. A program
// that does not start or takes over 30 s fails the test, but the call still returns what there is,
// so callers check the exit code too.
CommandOutput RunToEnd(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment, const QByteArray& input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    // The program sees the end of its input only once this is closed; one that reads to the end
    // would otherwise wait until the time-out.
    process.closeWriteChannel();
    CommandOutput result;
    EXPECT_TRUE(process.waitForFinished(30000)) << qPrintable(program);
    // A program ended by a signal has no exit code of its own, so the result then keeps its
    // initial value.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

// Exactly one .deb may lie in the folder. With none, value(0) gives an empty name instead of
// reading out of range, and dpkg-deb then fails on the bare folder path.
QString PackageFile()
{
    const QStringList debs = QDir(PackageDir).entryList({QStringLiteral("*.deb")});
    EXPECT_EQ(debs.size(), 1);
    return PackageDir + QLatin1Char('/') + debs.value(0);
}

// From the package's own list: the programs that run from the unpacked tree leave files in it.
// The programs' log goes where "log" leads.
TEST(Package, HoldsTheProgramsTheSessionAndTheLogLinkAndNothingElse)
{
    const CommandOutput contents =
        RunToEnd(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), PackageFile()},
                 QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(contents.exitCode, 0);
    QStringList entries;
    for (const QByteArray& line : contents.output.split('\n')) {
        // permissions, owner/group, size, date, time, path, and "-> target" for a link
        const QStringList fields =
            QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The size is checked first, as the output's last newline leaves an empty line with no
        // fields to index. Entries outside /opt are not compared.
        if (fields.size() < 6 || !fields[5].startsWith(QStringLiteral("./opt/")))
            continue;
        // Folders end with a slash and are left out. A link's line has eight fields, so mid(5)
        // gives path, arrow and target, joined again as "log -> /var/log/quillarine"; a file's
        // line has six and gives the path alone.
        if (!fields[5].endsWith(QLatin1Char('/')))
            entries << fields.mid(5).join(QLatin1Char(' '));
    }
    entries.sort();
    EXPECT_EQ(entries, QStringList({"./opt/quillarine/client/bin/log -> /var/log/quillarine",
                                    "./opt/quillarine/client/bin/quillarine",
                                    "./opt/quillarine/client/bin/quillarine-read",
                                    "./opt/quillarine/client/bin/quillarine-session"}));
}

TEST(Package, DependsOnTheLinkedLibrariesAndOnWhatTheProgramsReachAtRunTime)
{
    const CommandOutput field =
        RunToEnd(QStringLiteral("dpkg-deb"),
                 {QStringLiteral("--field"), PackageFile(), QStringLiteral("Depends")},
                 QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(field.exitCode, 0);
    QStringList depends;
    // Keeps the name and drops the version: "libcurl4 (>= 7)" becomes "libcurl4". Of alternatives
    // such as "a | b" only the first counts.
    for (const QByteArray& entry : field.output.trimmed().split(','))
        depends << QString::fromLatin1(entry.trimmed()).section(QLatin1Char(' '), 0, 0);
    // Further dependencies are allowed; only a missing one fails.
    for (const char* package :
         {"libpcsclite1", "libqt6webenginecore6", "libqt6widgets6", "libxss1", "libcurl4",
          "libqt6webenginecore6-bin", "pcscd", "qt6-qpa-plugins", "adduser"})
        EXPECT_TRUE(depends.contains(QLatin1String(package)))
            << package << " in " << depends.join(", ").toStdString();
}

TEST(Package, ProgramsTellTheirVersionWithoutADisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no X display to connect to, the version has to be printed before anything needs a
    // window.
    environment.remove(QStringLiteral("DISPLAY"));
    for (const QString& program : {Client, ReadTool}) {
        SCOPED_TRACE(program.toStdString());
        const CommandOutput run = RunToEnd(program, {QStringLiteral("--version")}, environment);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.contains(Product::Version)) << run.output.toStdString();
    }
}

// The service counterpart is shared by the tests of a suite. KioskSession inherits the set-up, and
// googletest runs it for each suite, so that suite starts a counterpart of its own after this one
// is gone.
class PackagedPrograms : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        service = std::make_unique<DemoService>(
            ServiceConfig{.address = ServiceAddress, .port = 443, .pkiDir = QUILLARINE_PKI_DIR});
        service->Start();
    }
    static void TearDownTestSuite() { service.reset(); }

    static QString Url(const char* path) { return QString::fromStdString(service->Url(path)); }

    static inline std::unique_ptr<DemoService> service;
};

TEST_F(PackagedPrograms, ReadToolReadsTheCardForTheService)
{
    SetInstallationSetting(ReadTool + QStringLiteral(".ini"), QStringLiteral("CaBundle"),
                           QStringLiteral(QUILLARINE_PKI_DIR "/server-ca.pem"));
    CardInReader card(
        std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));

    const ToolRun run = RunReadTool(ReadTool, {QStringLiteral("--service"), Url("/applet"),
                                               QStringLiteral("--timeout"), QStringLiteral("60")});

    EXPECT_EQ(run.exitCode, 0);
    // With no lines at all the index is -1, for which value() gives an empty string: the
    // comparison fails, but nothing is read out of range.
    EXPECT_EQ(run.lines.value(run.lines.size() - 1), QStringLiteral("navigate ") + Url("/done"));
    const auto data = service->LastIdentityData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Accepted()) << data->problem;
}

// The kiosk session of the package with its client, in a user session of the test's own.
class KioskSession : public PackagedPrograms
{
protected:
    KioskSession()
    {
        EXPECT_TRUE(QDir().mkpath(user.Path(QStringLiteral("run"))));
        // The XDG rules want the runtime folder open to its owner alone, while mkpath leaves the
        // mode to the umask.
        QFile::setPermissions(user.Path(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.Path(QStringLiteral("run")));
        environment.insert(QStringLiteral("QUILLARINE_MACHINE_STORE"),
                           user.Path(QStringLiteral("machine.store")));
        environment.insert(QStringLiteral("QUILLARINE_RESTART_PAUSE"), QStringLiteral("0.2"));
    }
    // The session goes first, since it would start a new client in place of a killed one. SIGKILL
    // leaves it no chance to end its client, so that is killed here, before the members with the
    // folder and the display are destroyed.
    ~KioskSession() override
    {
        session.kill();
        session.waitForFinished(5000);
        if (client != 0 && !ClientIsGone())
            ::kill(static_cast<pid_t>(client), SIGKILL);
    }

    // The client itself makes the hash, from a line on its standard input, so the setting has the
    // form that this client writes. Call it before StartSession, so that the first client finds
    // the setting.
    void SetExitPassphrase(const QString& passphrase) const
    {
        const CommandOutput hashed = RunToEnd(Client, {QStringLiteral("--hash-passphrase")},
                                              environment, passphrase.toUtf8() + '\n');
        ASSERT_EQ(hashed.exitCode, 0);
        SetInstallationSetting(Client + QStringLiteral(".ini"), QStringLiteral("ExitPassphrase"),
                               QString::fromLatin1(hashed.output.trimmed()));
    }

    // Starts the session and waits for its first client, whose start page is the service
    // counterpart's.
    void StartSession()
    {
        SetInstallationSetting(Client + QStringLiteral(".ini"), QStringLiteral("ProductionAddress"),
                               Url("/"));
        session.setProcessEnvironment(environment);
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        session.start(Session, {});
        ASSERT_TRUE(session.waitForStarted(10000));
        // No process has the id 0, so any client counts as the next one.
        client = WaitForNextClient(0);
        ASSERT_NE(client, 0) << "the session started no client";
    }

    // A dead process keeps its /proc entry until its parent has reaped it, so this turns true only
    // after that.
    bool ClientIsGone() const { return !QFile::exists(QStringLiteral("/proc/%1").arg(client)); }

    // The client that the session runs now, once its window is up, when it is not the one
    // before; 0 when none came.
    qint64 WaitForNextClient(qint64 before) const
    {
        qint64 next = 0;
        if (!WaitUntil(
                [&] {
                    next = ClientOfSession();
                    // Just after a signal the old client may still be listed, and during the
                    // restart there is none. With 4100 before, the answers 4100 and 0 keep the
                    // wait going and 4123 ends it.
                    return next != 0 && next != before;
                },
                20s))
            return 0;
        EXPECT_TRUE(KioskDisplay::WaitForFullScreen(x11, next)) << "no kiosk window of " << next;
        return next;
    }

    // The child of the session that runs the packaged client; 0 when none does (yet).
    qint64 ClientOfSession() const
    {
        for (const ProcessEntry& process : Processes()) {
            // The parent check leaves out processes that the client starts itself. The space after
            // the path keeps quillarine-read and quillarine-session from matching, as their paths
            // begin with the client's.
            if (process.parent == session.processId() &&
                process.commandLine.startsWith(Client.toLocal8Bit() + ' '))
                return process.pid;
        }
        return 0;
    }

    TestFolder user;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess session;
    // The client last seen, which the destructor kills if it is left over; a test that sees a new
    // one must store it here.
    qint64 client = 0;
    X11Session x11;
};

TEST_F(KioskSession, StartsTheClientAgainWheneverItIsKilledAndEndsWithThePassphrase)
{
    SetExitPassphrase(QStringLiteral("kiosk2026"));
    // An ASSERT in StartSession leaves only that function; the macro makes the test stop as well.
    ASSERT_NO_FATAL_FAILURE(StartSession());

    // A program can handle SIGTERM and end in order, but not SIGKILL; the session must start a new
    // client after either.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        ::kill(static_cast<pid_t>(client), signal);
        client = WaitForNextClient(client);
        ASSERT_NE(client, 0) << "the session did not start the client again";
        EXPECT_EQ(session.state(), QProcess::Running);
    }

    KioskDisplay::AnswerExitPrompt(x11, client, QStringLiteral("kiosk2026"));
    int exitCode = -1;
    ASSERT_TRUE(WaitForExit(session, 20000, exitCode)) << "the session goes on";
    EXPECT_EQ(exitCode, 0);
    // Checked without waiting: the session may end only after its client has.
    EXPECT_TRUE(ClientIsGone());
}

// As the display manager ends a session when its user logs out or the X server goes.
TEST_F(KioskSession, TakesTheClientWithItWhenItIsEnded)
{
    ASSERT_NO_FATAL_FAILURE(StartSession());

    ::kill(static_cast<pid_t>(session.processId()), SIGTERM);
    int exitCode = -1;
    ASSERT_TRUE(WaitForExit(session, 20000, exitCode)) << "the session goes on";
    // Here the client may outlive the session for a moment, so its end is waited for. The exit
    // code is not compared, as a signal ended the session.
    EXPECT_TRUE(WaitUntil([&] { return ClientIsGone(); }, 10s)) << "the client stays";
}

} // namespace
