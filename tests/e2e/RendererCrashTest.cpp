#include "ClientFixture.h"
#include "EventWait.h"
#include "VirtualCard.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST_F(ClientTest, AKilledRenderProcessBringsTheStartPageBackAfterAGrowingPause)
{
    pages.Write("index.html", ReadingPage("report('loaded');"));
    StartClient();
    const auto loads = [&] { return pages.Reports().count(QStringLiteral("loaded")); };
    const auto recoveries = [&] {
        return log.Messages().filter(QStringLiteral("The page's render process was killed"));
    };
    ASSERT_TRUE(WaitUntil([&] { return loads() == 1; }, 60s)) << LogText();

    for (int kill = 1; kill <= 2; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_TRUE(KillRenderProcesses()) << "no render process";
        EXPECT_TRUE(WaitUntil([&] { return loads() == kill + 1; }, 30s)) << LogText();
        EXPECT_EQ(pages.Gets(QStringLiteral("/")).size(), kill + 1);
        ASSERT_EQ(recoveries().size(), kill) << LogText();
    }
    // The second death came at once after the first reload: its pause is longer.
    EXPECT_TRUE(recoveries()[0].endsWith(QStringLiteral("loads again in 1000 ms"))) << LogText();
    EXPECT_TRUE(recoveries()[1].endsWith(QStringLiteral("loads again in 2000 ms"))) << LogText();
}

// The reading that the lost page asked for goes with it: a card that comes after the reload
// reaches nobody, as the reloaded page has asked for no reading.
TEST_F(ClientTest, AKilledRenderProcessEndsTheReadingOfTheLostPage)
{
    pages.Write("index.html", ReadingPage("report('loaded');" + ReadEid));
    StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("WAIT_INSERT_CARD"), 60s)) << LogText();
    pages.Write("index.html", ReadingPage("report('loaded');"));

    ASSERT_TRUE(KillRenderProcesses()) << "no render process";
    ASSERT_TRUE(
        WaitUntil([&] { return pages.Reports().count(QStringLiteral("loaded")) == 2; }, 30s))
        << LogText();
    EXPECT_TRUE(WaitForLog(QStringLiteral("Cleaning thread"), 10s)) << LogText();

    const std::unique_ptr<VirtualCard> card = InsertIdentityCard();
    // Long enough for a worker still waiting to have seen the card and said hello.
    QThread::msleep(4000);
    for (const RecordedRequest& request : pages.Service().Requests())
        EXPECT_NE(request.Method(), "POST") << request.requestLine;
    EXPECT_EQ(pages.Reports().count(QStringLiteral("READING_CARD")), 0) << LogText();
}

} // namespace
