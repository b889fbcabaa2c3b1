// The parts of a reading that need neither a reader nor a service: address resolution, the
// card table, and the controller's way to its window.
#include "CardTable.h"
#include "ClassQuillarine.h"
#include "LogCapture.h"
#include "ProductVersion.h"
#include "QtPrinters.h"
#include "RecordingWindow.h"
#include "UrlAddress.h"

#include <gtest/gtest.h>

namespace {

// Plain UTF-8 literals, turned into QString only in the test body, so that the table needs no Qt
// objects when the cases are registered.
struct ComposeCase
{
    const char* page;
    const char* address;
    const char* expected;
};

class ComposeUrlCases : public testing::TestWithParam<ComposeCase>
{
};

TEST_P(ComposeUrlCases, ResolvesAgainstThePageAddress)
{
    const ComposeCase& c = GetParam();
    EXPECT_EQ(ComposeUrl(QString::fromUtf8(c.page), QString::fromUtf8(c.address)),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ComposeUrlCases,
    testing::Values(ComposeCase{"https://host/app/view/page", "https://other/x", "https://other/x"},
                    ComposeCase{"https://host/app/view/page", "ftp://x", "ftp://x"},
                    ComposeCase{"https://host/app/view/page", "next", "https://host/app/view/next"},
                    ComposeCase{"https://host/app/view/page", "/next", "https://host/next"},
                    ComposeCase{"https://host/app/view/page", "sub/next?a=1",
                                "https://host/app/view/sub/next?a=1"},
                    ComposeCase{"https://host", "/next", "https://host/next"},
                    ComposeCase{"https://host", "next", "https://host/next"},
                    // The first ten characters are taken as they are, slashes and all.
                    ComposeCase{"https://a/x", "/next", "https://a/x/next"},
                    ComposeCase{"http://a/b/c", "next", "http://a/b/next"},
                    ComposeCase{"", "next", "/next"}, ComposeCase{"short", "/next", "short/next"}));

TEST(CardTable, TakesOnlyTheListedAtrsExactly)
{
    EXPECT_EQ(FlowForAtr(QStringLiteral("3B9813400AA503010101AD1311")), CardFlow::Eid);
    EXPECT_EQ(FlowForAtr(QStringLiteral("3B781800FF4A434F5076323431")), CardFlow::Eid);
    EXPECT_EQ(FlowForAtr(QStringLiteral("3B67000000000000009000")), CardFlow::Payment);
    for (const char* atr :
         {"3B7A9500008065A20131013D72D641", "3B6A00008065A20130013D72D641",
          "3B6A00008065A20131013D72D641", "3B7A9500008065A20130013D72D641",
          "3B8A80018065A20131013D72D641A5", "3B8F8001804F0CA000000306030001000000006A"})
        EXPECT_EQ(FlowForAtr(QString::fromLatin1(atr)), CardFlow::ExtendedIdentity) << atr;
    // Lower case, a byte short, empty and a byte too long: the whole string must match, case
    // included, and a miss is nullopt instead of some default flow.
    for (const char* atr : {"3b9813400aa503010101ad1311", "3B9813400AA503010101AD13", "",
                            "3B9813400AA503010101AD131100"})
        EXPECT_EQ(FlowForAtr(QString::fromLatin1(atr)), std::nullopt) << atr;
}

TEST(Controller, ReachesTheWindowOnlyWhileItHasOne)
{
    // The capture stands before the controller, so that what its construction logs counts in the
    // exact list below.
    LogCapture log;
    RecordingWindow window;
    TQuillarine controller;
    // Calls without a window are dropped, not kept for later: no text of these three turns up in
    // the window once it is set, nor in the log.
    controller.ShowStatus(QStringLiteral("before"));
    controller.NavigateTo(QStringLiteral("https://host/before"));
    controller.ExecuteScript(QStringLiteral("before();"));

    controller.SetMainWindow(&window);
    controller.ShowStatus(QStringLiteral("shown"));
    controller.NavigateTo(QStringLiteral("https://host/page"));
    controller.ExecuteScript(QStringLiteral("run();"));
    controller.SetMainWindow(nullptr);
    controller.ShowStatus(QStringLiteral("after"));

    using Kind = RecordingWindow::Kind;
    EXPECT_EQ(window.Texts(Kind::Progress), QStringList{"shown"});
    EXPECT_EQ(window.Texts(Kind::Navigate), QStringList{"https://host/page"});
    EXPECT_EQ(window.Texts(Kind::Script), QStringList{"run();"});
    // The script is missing here though it reached the window: only statuses and navigations leave
    // a line.
    EXPECT_EQ(log.Messages(), QStringList({QStringLiteral("Starting ") + Product::BuildDate,
                                           "Status = shown", "navigate to https://host/page"}));
    EXPECT_FALSE(controller.IsReading());
}

} // namespace
