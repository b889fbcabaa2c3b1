#include "ClientInstall.h"
#include "KioskDisplay.h"
#include "MachineStore.h"
#include "PassphraseDigest.h"
#include "ProductVersion.h"
#include "UsageText.h"
#include "X11Session.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <signal.h>

namespace {

using namespace std::chrono_literals;

const QString MainTitle = KioskDisplay::MainTitle();
const QString PromptTitle = KioskDisplay::PromptTitle();
constexpr int ExitTimeoutMs = 20000;

// Enough time for a client that would react to have reacted.
void Settle()
{
    QThread::msleep(1500);
}

// Tries the condition up to 100 times, 100 ms apart, so it gives up after about 10 seconds plus
// the time the condition itself takes. It returns as soon as the condition holds.
bool Eventually(const std::function<bool()>& condition)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return false;
}

class ProgramTest : public testing::Test
{
protected:
    // The window has come above the cover.
    bool RaisedAbove(X11Session::WindowId window, X11Session::WindowId cover) const
    {
        // The stacking order is polled because the client raises its window in its own time, after
        // the call that caused it has returned.
        return Eventually([&] { return x11.StackingIndex(window) > x11.StackingIndex(cover); });
    }
    QByteArray Log() const
    {
        const QStringList logs = QDir(install.BinaryFolder()).entryList({"*-quillarine.log"});
        // Exactly one log file is expected, so a test that reads the log also fails when a start
        // has added a second one.
        EXPECT_EQ(logs.size(), 1);
        return logs.isEmpty() ? QByteArray() : install.Folder().Read("opt/bin/" + logs.first());
    }
    X11Session::WindowId WaitForMainWindow(QProcess& client) const
    {
        const std::optional<X11Session::WindowId> window =
            x11.WaitForWindow(client.processId(), MainTitle, 20s);
        // Only an EXPECT_, since a function that returns a value cannot use ASSERT_. On failure
        // the test goes on with window 0.
        EXPECT_TRUE(window) << "no main window";
        return window.value_or(0);
    }
    X11Session::WindowId WaitForKiosk(QProcess& client) const
    {
        const X11Session::WindowId kiosk = KioskDisplay::WaitForFullScreen(x11, client.processId());
        EXPECT_NE(kiosk, 0u) << "the kiosk did not go full screen";
        return kiosk;
    }
    void ExpectRunning(QProcess& client) const
    {
        // Without the wait, a client that is just about to end would still count as running.
        Settle();
        EXPECT_EQ(client.state(), QProcess::Running);
    }
    void ExpectExitZero(QProcess& client) const
    {
        int exitCode = -1;
        // The exit code is meaningful only if the client has ended, hence ASSERT_ here and EXPECT_
        // below.
        ASSERT_TRUE(WaitForExit(client, ExitTimeoutMs, exitCode)) << "the client did not end";
        EXPECT_EQ(exitCode, 0);
    }
    void AnswerExitPrompt(QProcess& client, const QString& text) const
    {
        KioskDisplay::AnswerExitPrompt(x11, client.processId(), text);
    }
    // Has the program itself make the digest, so the kiosk tests cover the way from the command's
    // output to the ini file and the exit prompt.
    QString HashedPassphrase(const QString& passphrase) const
    {
        int exitCode = -1;
        QByteArray output;
        EXPECT_TRUE(
            install.Run({"--hash-passphrase"}, passphrase.toUtf8() + "\n", exitCode, output));
        EXPECT_EQ(exitCode, 0);
        return QString::fromUtf8(output).trimmed();
    }
    QStringList BinaryFolderFiles() const
    {
        // Folders are listed as well as files, so that comparing two lists shows any entry that a
        // start adds or removes.
        return QDir(install.BinaryFolder())
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    X11Session x11;
};

TEST_F(ProgramTest, LoyaltyWindowEndsTheProgramWithItsCloseButton)
{
    QProcess& client = install.Start({"loyalty"});
    const X11Session::WindowId window = WaitForMainWindow(client);
    EXPECT_EQ(x11.ClassName(window), "TfoQuillarine");
    // F12 must not bring up the exit prompt in this mode; its absence means something only after
    // the client has had time to react.
    x11.PressKey(window, "F12");
    Settle();
    EXPECT_TRUE(x11.Windows(client.processId(), PromptTitle).empty());

    x11.RequestClose(window);
    ExpectExitZero(client);
    EXPECT_TRUE(Log().contains(QByteArray("Starting ") + Product::BuildDate));
}

// Qt WebEngine's account of its start stays off standard error unless the environment's logging
// rules ask for it.
TEST_F(ProgramTest, BrowserStartIsQuietUnlessTheLoggingRulesAskForIt)
{
    for (const bool asked : {false, true}) {
        if (asked)
            install.SetEnvironment("QT_LOGGING_RULES", "qt.webenginecontext=true");
        QProcess& client = install.Start({"loyalty"}, QProcess::ForwardedOutputChannel);
        const X11Session::WindowId window = WaitForMainWindow(client);
        // The account comes once the page's browser context is made, before its first load.
        Settle();
        x11.RequestClose(window);
        ExpectExitZero(client);
        EXPECT_EQ(client.readAllStandardError().contains("qt.webenginecontext"), asked)
            << "logging rules asked for: " << asked;
    }
}

TEST_F(ProgramTest, TerminalIdIsMadeAtTheFirstStartAndKept)
{
    QProcess& first = install.Start();
    x11.RequestClose(WaitForMainWindow(first));
    ExpectExitZero(first);
    const std::optional<QString> id = MachineStore(install.StoreFileName()).ReadString("id");
    // The comparison at the end is between two optionals and would also hold if both were empty,
    // so the first id has to exist.
    ASSERT_TRUE(id);
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F-]{36}\\}$").match(*id).hasMatch());

    QProcess& second = install.Start();
    x11.RequestClose(WaitForMainWindow(second));
    ExpectExitZero(second);
    EXPECT_EQ(MachineStore(install.StoreFileName()).ReadString("id"), id);
}

TEST_F(ProgramTest, SecondStartRaisesTheFirstAndEndsWithoutAnyTrace)
{
    QProcess& first = install.Start({"loyalty"});
    const X11Session::WindowId window = WaitForMainWindow(first);
    const X11Session::WindowId cover = x11.CreateCover();
    // The cover has to lie above the window at first, or finding the window above it later would
    // prove nothing.
    ASSERT_LT(x11.StackingIndex(window), x11.StackingIndex(cover));
    // The state before the second start: that start may neither add a log file nor change the
    // store.
    const QStringList files = BinaryFolderFiles();
    const QByteArray store = install.Folder().Read("machine.store");

    // Its arguments differ from those of the first client, which must keep running as it is and
    // only come to the front.
    QProcess& second = install.Start({"connect", "dev"});
    ExpectExitZero(second);
    EXPECT_TRUE(x11.Windows(second.processId(), MainTitle).empty());
    EXPECT_TRUE(RaisedAbove(window, cover));
    EXPECT_EQ(BinaryFolderFiles(), files);
    EXPECT_EQ(install.Folder().Read("machine.store"), store);
    EXPECT_EQ(first.state(), QProcess::Running);

    x11.RequestClose(window);
    ExpectExitZero(first);
}

TEST_F(ProgramTest, KilledFirstInstanceDoesNotBlockTheNextStart)
{
    QProcess& killed = install.Start();
    WaitForMainWindow(killed);
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    // The code is required by WaitForExit but not checked, as a killed process has no exit code of
    // its own.
    int exitCode = 0;
    ASSERT_TRUE(WaitForExit(killed, ExitTimeoutMs, exitCode));
    // SIGKILL leaves the client no chance to clean up. The test is about this leftover lock file,
    // so it must be there.
    ASSERT_TRUE(QFile::exists(install.RuntimeFolder() + "/QuillarineClient.lock"));

    QProcess& next = install.Start();
    const X11Session::WindowId window = WaitForMainWindow(next);
    const X11Session::WindowId cover = x11.CreateCover();
    // And it is the instance that a later start reaches.
    QProcess& later = install.Start();
    // Exit code 0 and the raised window together show that this start found the new instance and
    // not the killed one.
    ExpectExitZero(later);
    EXPECT_TRUE(RaisedAbove(window, cover));

    x11.RequestClose(window);
    ExpectExitZero(next);
}

TEST_F(ProgramTest, KioskRefusesToCloseAndEndsOnlyWithThePassphrase)
{
    // The digest goes into the ini file before the client starts, and the passphrase itself is
    // never written there.
    install.WriteIni("[Installation]\r\nExitPassphrase=" + HashedPassphrase("kiosk2026").toUtf8() +
                     "\r\n");
    QProcess& client = install.Start({"connect"});
    const X11Session::WindowId window = WaitForKiosk(client);

    // In this mode a close request must be ignored, unlike in the loyalty window.
    x11.RequestClose(window);
    ExpectRunning(client);
    // A different word, the right passphrase without its last character, and an empty answer.
    for (const char* wrong : {"wrong", "kiosk202", ""}) {
        SCOPED_TRACE(wrong);
        AnswerExitPrompt(client, wrong);
        // The prompt has to be gone before the next round, or the next answer could go to the old
        // prompt.
        EXPECT_TRUE(x11.WaitUntilNoWindow(client.processId(), PromptTitle, 10s));
        ExpectRunning(client);
    }
    // The right passphrase still works after three wrong ones: failed attempts do not lock the
    // prompt.
    AnswerExitPrompt(client, "kiosk2026");
    ExpectExitZero(client);
}

// Every key here comes from the display's keyboard and goes where the input focus is: the rig's
// display has no window manager to hand the kiosk the keyboard back once the prompt has gone.
TEST_F(ProgramTest, KioskHasTheKeyboardBackWhicheverWayTheExitPromptCloses)
{
    install.WriteIni("[Installation]\r\nExitPassphrase=" + HashedPassphrase("kiosk2026").toUtf8() +
                     "\r\n");
    QProcess& client = install.Start({"connect"});
    WaitForKiosk(client);
    const auto kioskHasTheKeyboard = [&] {
        return Eventually([&] {
            const std::vector<X11Session::WindowId> windows =
                x11.Windows(client.processId(), MainTitle);
            return std::find(windows.begin(), windows.end(), x11.FocusedWindow()) != windows.end();
        });
    };
    const auto openPrompt = [&] {
        x11.PressKeyboardKey("F12");
        const std::optional<X11Session::WindowId> prompt =
            x11.WaitForWindow(client.processId(), PromptTitle, 10s);
        return prompt && x11.WaitForInputFocus(*prompt, 10s);
    };
    ASSERT_TRUE(kioskHasTheKeyboard()) << "the kiosk never had the keyboard";

    const std::pair<const char*, const char*> answers[] = {
        {"", "Escape"}, {"wrong2026", "Return"}, {"", "Return"}};
    for (const auto& [typed, key] : answers) {
        SCOPED_TRACE(std::string(typed) + " " + key);
        ASSERT_TRUE(openPrompt()) << "F12 opened no prompt with the keyboard";
        x11.TypeOnKeyboard(typed);
        x11.PressKeyboardKey(key);
        EXPECT_TRUE(x11.WaitUntilNoWindow(client.processId(), PromptTitle, 10s));
        EXPECT_TRUE(kioskHasTheKeyboard()) << "the keyboard went to " << x11.FocusedWindow();
    }
    ASSERT_TRUE(openPrompt()) << "F12 opened no prompt with the keyboard";
    x11.TypeOnKeyboard("kiosk2026");
    x11.PressKeyboardKey("Return");
    ExpectExitZero(client);
    // The one refused passphrase is in the log, its text is not; an empty answer is no try.
    const QByteArray log = Log();
    EXPECT_EQ(log.count("A passphrase typed at the exit prompt was refused"), 1)
        << log.toStdString();
    EXPECT_FALSE(log.contains("wrong2026"));
}

TEST_F(ProgramTest, KioskWithoutPassphraseCannotBeEndedFromThePrompt)
{
    QProcess& client = install.Start({"connect"});
    WaitForKiosk(client);
    // Two attempts, so that the count below can tell a message written once from one written at
    // every attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // No ini file sets a passphrase here, so no text may end the kiosk, not even one that is
        // valid in other tests.
        AnswerExitPrompt(client, "kiosk2026");
        EXPECT_TRUE(x11.WaitUntilNoWindow(client.processId(), PromptTitle, 10s));
        ExpectRunning(client);
    }
    EXPECT_EQ(Log().count("No exit passphrase is set"), 1);
}

TEST_F(ProgramTest, WindowedKioskClosesWithItsCloseButton)
{
    install.WriteIni("[Quillarine]\r\nfullscreen=0\r\n");
    QProcess& client = install.Start({"connect"});
    WaitForMainWindow(client);
    // Past the one-second timer, which would have made it full screen. Its page load gives
    // the window a new native window for the browser's surface, so look it up again.
    Settle();
    const X11Session::WindowId window = WaitForMainWindow(client);
    const std::vector<QString> states = x11.States(window);
    // The window manager state must be missing from the list; std::find returns end() in that
    // case.
    EXPECT_EQ(std::find(states.begin(), states.end(), "_NET_WM_STATE_FULLSCREEN"), states.end());
    x11.RequestClose(window);
    ExpectExitZero(client);
}

// The rig's display has no window manager: nobody grants the window's requests to be maximised
// or full screen, so what the window fills is its own doing.
TEST_F(ProgramTest, WindowLiesWithinTheScreenAndFillsItInEveryMode)
{
    const struct
    {
        const char* mode;
        QByteArray ini;
    } cases[] = {
        {"loyalty", {}},
        {"connect", {}},
        {"connect", "[Quillarine]\r\nfullscreen=0\r\n"},
    };
    const QRect screen = x11.Screen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + c.ini.toStdString());
        // Written for every case, also when empty, so that no setting of an earlier case remains.
        install.WriteIni(c.ini);
        QProcess& client = install.Start({c.mode});
        const X11Session::WindowId first = WaitForMainWindow(client);
        // Checked before the window is enlarged: its first size must already fit on the screen.
        EXPECT_TRUE(screen.contains(x11.Geometry(first))) << x11.Geometry(first);
        // Maximised or full screen after the first second; the page's surface may give the
        // window a new native window meanwhile.
        X11Session::WindowId filling = 0;
        // All main windows are searched each time, because an id found earlier may belong to a
        // native window that has been replaced. The one that fills the screen exactly is kept for
        // the focus check.
        ASSERT_TRUE(Eventually([&] {
            for (const X11Session::WindowId window : x11.Windows(client.processId(), MainTitle)) {
                if (x11.Geometry(window) == screen)
                    filling = window;
            }
            return filling != 0;
        })) << x11.Geometry(WaitForMainWindow(client));
        // Without a window manager nobody else hands it the keyboard.
        EXPECT_TRUE(x11.WaitForInputFocus(filling, 10s)) << "the window has not the focus";
        // A kiosk refuses a close request, so the client is killed. It must have ended before the
        // next case, whose start would otherwise only raise this one and exit.
        client.kill();
        EXPECT_TRUE(client.waitForFinished(ExitTimeoutMs));
    }
}

// Not with 0, which the kiosk's session takes for the exit passphrase; logged before the box,
// which nobody may be at the kiosk to read.
TEST_F(ProgramTest, NoPlaceForTheTerminalIdEndsAfterTheMessageWithAFailure)
{
    install.MakeStoreUnusable();
    // A folder where the ini file would be: it reads as empty and cannot be written.
    ASSERT_TRUE(QDir().mkpath(install.IniFileName()));
    QProcess& client = install.Start({"connect"});
    const std::optional<X11Session::WindowId> message =
        x11.WaitForWindow(client.processId(), "Quillarine", 20s);
    ASSERT_TRUE(message) << "no message box";
    EXPECT_TRUE(x11.Windows(client.processId(), MainTitle).empty());
    const QByteArray text = "Impossible to access registry nor create a config file, please "
                            "contact your administrator";
    EXPECT_TRUE(Eventually([&] { return Log().contains(text); })) << Log().toStdString();
    x11.PressKey(*message, "Return");
    int exitCode = -1;
    ASSERT_TRUE(WaitForExit(client, ExitTimeoutMs, exitCode)) << "the client did not end";
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(Log().count(text), 1);
}

TEST_F(ProgramTest, F1StartsTheRemoteSupportToolTwoFoldersAbove)
{
    // Two folders above opt/bin is the test folder itself.
    install.Folder().Write("support.sh",
                           "#!/bin/sh\ntouch \"$(dirname \"$0\")/support-started\"\n");
    // The script has to be executable, or the client could not start it.
    QFile::setPermissions(install.Folder().Path("support.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The name is relative: from opt/bin, two folders up leads to the support.sh written above.
    install.WriteIni("[Installation]\r\nRemoteSupportTool=support.sh\r\n");
    QProcess& client = install.Start();
    const X11Session::WindowId window = WaitForMainWindow(client);
    x11.PressKey(window, "F1");
    // The script creates this file next to itself, so its presence proves that the tool ran and
    // from which folder.
    EXPECT_TRUE(
        Eventually([&] { return QFile::exists(install.Folder().Path("support-started")); }));
    x11.RequestClose(window);
    ExpectExitZero(client);
}

TEST_F(ProgramTest, HashPassphrasePrintsADigestOfTheLineRead)
{
    int exitCode = -1;
    QByteArray output;
    ASSERT_TRUE(install.Run({"--hash-passphrase"}, "kiosk2026\n", exitCode, output));
    EXPECT_EQ(exitCode, 0);
    const QString digest = QString::fromUtf8(output).trimmed();
    // The digest cannot be compared with a fixed text, as its salt changes from run to run, so it
    // is verified against the passphrase instead.
    EXPECT_EQ(PassphraseDigest::Verify(digest, "kiosk2026"), PassphraseDigest::Check::Matches);

    // An empty line is refused: exit code 1 and nothing printed that could be pasted into the ini
    // file as a digest.
    ASSERT_TRUE(install.Run({"--hash-passphrase"}, "\n", exitCode, output));
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(output.isEmpty());
    // The command leaves no lock file behind, as a client start would.
    EXPECT_FALSE(QFile::exists(install.RuntimeFolder() + "/QuillarineClient.lock"));
}

// A technician's console beside a running client: no display, and with the session's runtime
// folder, where the running client holds the single-instance guard, or with none at all. A
// command that went on to the guard would restore the running client and print nothing, or
// have Qt complain of the missing runtime folder.
TEST_F(ProgramTest, VersionAndHelpAnswerBesideARunningClientWithoutADisplay)
{
    QProcess& client = install.Start({"loyalty"});
    // Waiting for the window makes sure that the client holds the guard before the commands run.
    const X11Session::WindowId window = WaitForMainWindow(client);
    for (const RuntimeFolderSet runtimeFolder : {RuntimeFolderSet::Yes, RuntimeFolderSet::No}) {
        SCOPED_TRACE(runtimeFolder == RuntimeFolderSet::Yes ? "runtime folder" : "none");
        const CommandOutput version = install.RunCommand({"--version"}, runtimeFolder);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.output, QByteArray(Product::Title) + "\n");
        // An empty error stream shows that nothing complained of the missing display or runtime
        // folder.
        EXPECT_EQ(version.errors, QByteArray());

        const CommandOutput help = install.RunCommand({"--help"}, runtimeFolder);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.errors, QByteArray());
        EXPECT_TRUE(help.output.startsWith("Usage: quillarine [MODE [ENVIRONMENT]]\n"));
        // Compared as a whole set, so an option missing from the help fails the test and so does
        // an additional one.
        EXPECT_EQ(NamedOptions(QString::fromUtf8(help.output)),
                  QSet<QString>({"--hash-passphrase", "--terminal-id", "--version", "--help"}));
        for (const char* argument : {"loyalty", "connect", "prod", "dev", "preprod", "demo"})
            EXPECT_TRUE(help.output.contains(QByteArray("\n  ") + argument + ' ')) << argument;
    }
    // The commands must not have ended the client they ran beside.
    EXPECT_EQ(client.state(), QProcess::Running);
    x11.RequestClose(window);
    ExpectExitZero(client);
}

} // namespace
