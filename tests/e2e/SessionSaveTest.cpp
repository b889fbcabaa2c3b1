#include "CardPresence.h"
#include "ClientFixture.h"
#include "EventWait.h"
#include "StatusBarText.h"
#include "VirtualCard.h"
#include "XsmpSessionManager.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A desktop's session manager saves the session now and then while the client keeps running:
// the save must leave the running reading, its statuses and its navigation alone.
TEST_F(ClientTest, ASessionCheckpointLeavesTheReadingToShowItsStatusesAndNavigate)
{
    XsmpSessionManager sessionManager;
    ASSERT_FALSE(sessionManager.Address().isEmpty()) << "the session manager cannot listen";
    pages.Write("index.html", ReadingPage(ReadEid));
    pages.Write("done.html", "<html><head>" + ReportScript() +
                                 "<script>report('done');</script></head><body></body></html>");
    qputenv("SESSION_MANAGER", sessionManager.Address());
    const X11Session::WindowId window = StartClient();
    qunsetenv("SESSION_MANAGER");
    ASSERT_TRUE(sessionManager.WaitForClient(30s)) << "the client did not register";
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("WAIT_INSERT_CARD"), 60s)) << LogText();
    ASSERT_TRUE(WaitUntil(
        [&] { return !ShowsStatusText(PictureOfWindow(window), QStringLiteral("Idle.")); }, 20s));

    ASSERT_TRUE(sessionManager.Checkpoint(20s)) << "the client did not save";

    const std::unique_ptr<VirtualCard> card = InsertIdentityCard();
    ExpectReadingToThePostProcessPage();
    EXPECT_TRUE(WaitForStatusText(window, QStringLiteral("Idle."))) << LogText();
    card->Remove();
    EXPECT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
}

// The kiosk is the one that refuses the session's end, and it goes on running.
TEST_F(ClientTest, TheKioskCancelsTheSessionsEndAndKeepsRunning)
{
    XsmpSessionManager sessionManager;
    ASSERT_FALSE(sessionManager.Address().isEmpty()) << "the session manager cannot listen";
    qputenv("SESSION_MANAGER", sessionManager.Address());
    QProcess& kiosk = install.Start({QStringLiteral("connect"), QStringLiteral("demo")});
    qunsetenv("SESSION_MANAGER");
    ASSERT_TRUE(sessionManager.WaitForClient(30s)) << "the client did not register";
    ASSERT_TRUE(x11.WaitForWindow(kiosk.processId(), MainTitle, 30s));

    EXPECT_EQ(sessionManager.Logout(20s), std::optional<bool>(true));
    RunEventsFor(2s);
    EXPECT_EQ(kiosk.state(), QProcess::Running);
}

} // namespace
