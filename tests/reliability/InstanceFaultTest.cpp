// The single-instance guard under load: a later start over and over beside the running client,
// and two clients started at the same moment.
#include "ClientInstall.h"
#include "ClientLog.h"
#include "KioskDisplay.h"
#include "ProgramCase.h"
#include "SecretsCheck.h"
#include "X11Session.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;

const QString MainTitle = KioskDisplay::MainTitle();
constexpr int ExitTimeoutMs = 20000;

// GoogleTest builds a new fixture for each test, so both tests begin with their own install, log
// and display session.
class InstanceFaultTest : public testing::Test
{
protected:
    InstanceFaultTest() { install.WriteIni("[Installation]\r\n" + PassphraseSetting(install)); }
    // Runs after a failed assertion as well, so the secrets check also covers a test that stopped
    // halfway.
    void TearDown() override { ExpectNoSecrets({.binaryFolder = install.BinaryFolder()}); }
    // A larger stacking index means nearer the top. The window may be restacked only after the
    // later start has ended, so this polls 100 times, 50 ms apart, for about 5 s before giving up.
    bool RaisedAbove(X11Session::WindowId window, X11Session::WindowId cover) const
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (x11.StackingIndex(window) > x11.StackingIndex(cover))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void CloseAndExpectExitZero(QProcess& client, X11Session::WindowId window) const
    {
        x11.RequestClose(window);
        int exitCode = -1;
        ASSERT_TRUE(WaitForExit(client, ExitTimeoutMs, exitCode)) << "the client did not end";
        EXPECT_EQ(exitCode, 0);
    }
    // Must stay declared before log, whose initializer asks it for the binary folder.
    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    ClientLog log{install.BinaryFolder()};
    X11Session x11;
};

TEST_F(InstanceFaultTest, FiftyLaterStartsInARowEachRaiseTheFirstAndEnd)
{
    QProcess& first = install.Start({QStringLiteral("loyalty")});
    const std::optional<X11Session::WindowId> window =
        x11.WaitForWindow(first.processId(), MainTitle, 30s);
    ASSERT_TRUE(window) << "no main window";

    qint64 slowest = 0;
    for (int start = 1; start <= 50; ++start) {
        SCOPED_TRACE(start);
        // Each round needs a new cover: the round before left the window above the older ones, so
        // RaisedAbove would hold without this start raising anything.
        const X11Session::WindowId cover = x11.CreateCover();
        QElapsedTimer clock;
        clock.start();
        QProcess& later = install.Start({QStringLiteral("connect"), QStringLiteral("dev")});
        int exitCode = -1;
        ASSERT_TRUE(WaitForExit(later, ExitTimeoutMs, exitCode)) << "the later start did not end";
        // The time runs from before the launch until the exit was seen. It is only printed; the
        // limit that fails the test is ExitTimeoutMs.
        slowest = std::max(slowest, clock.elapsed());
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(x11.Windows(later.processId(), MainTitle).empty());
        ASSERT_TRUE(RaisedAbove(*window, cover));
        // Were the first instance gone, the next start would find no client to defer to, so the
        // loop stops here.
        ASSERT_EQ(first.state(), QProcess::Running);
    }
    std::cout << "slowest later start: " << slowest << " ms\n";
    // Only the first instance wrote to the log.
    const QStringList writers = [&] {
        QStringList ids;
        // Keeps the text before the first '>', so a writer "4711>8" counts as "4711".
        for (const ClientLog::Entry& entry : log.Entries())
            ids << entry.writer.section(QLatin1Char('>'), 0, 0);
        ids.removeDuplicates();
        return ids;
    }();
    // Compared before the close, as QProcess gives process ID 0 once its program has ended. An
    // empty log fails too.
    EXPECT_EQ(writers, QStringList{QString::number(first.processId())});
    CloseAndExpectExitZero(first, *window);
}

TEST_F(InstanceFaultTest, TwoStartedAtTheSameMomentLeaveExactlyOne)
{
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        QProcess* both[] = {&install.Start(), &install.Start()};
        // The one that lost ends on its own; the other shows its window and stays.
        QProcess* ended = nullptr;
        // While both run, each pass waits 50 ms on either client, so 200 passes last about 20 s.
        for (int wait = 0; wait < 200 && !ended; ++wait) {
            for (QProcess* client : both) {
                if (!ended && client->waitForFinished(50))
                    ended = client;
            }
        }
        ASSERT_NE(ended, nullptr) << "both still run";
        QProcess& stayed = *(ended == both[0] ? both[1] : both[0]);
        int exitCode = -1;
        ASSERT_TRUE(WaitForExit(*ended, 0, exitCode));
        EXPECT_EQ(exitCode, 0);
        const std::optional<X11Session::WindowId> window =
            x11.WaitForWindow(stayed.processId(), MainTitle, 30s);
        ASSERT_TRUE(window) << "the one that stayed shows no window";
        // Watches for 2 s more, to catch a client that shows its window and then ends.
        EXPECT_FALSE(stayed.waitForFinished(2000)) << "the one that stayed ended";
        EXPECT_TRUE(x11.Windows(ended->processId(), MainTitle).empty());
        CloseAndExpectExitZero(stayed, *window);
    }
}

} // namespace
