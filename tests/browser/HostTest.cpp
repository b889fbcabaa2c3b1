/*
 * Each test puts a real browser host in a test window, loads pages from a local server and checks
 * how the host treats navigation, alerts, load errors, credentials, developer tools and zoom.
 * Actions go in through the host's methods or through scripts run in the page; results are read
 * from the requests the server recorded, the log, the window's status texts and the web view. The
 * browser works asynchronously, so expected events are polled for with a time limit, and things
 * that must not happen are checked after letting events run for a while.
 */
#include "EventWait.h"
#include "LogCapture.h"
#include "PageServer.h"
#include "QtPrinters.h"
#include "TestWindow.h"
#include "ZoomScale.h"

#include <QApplication>
#include <QTcpServer>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Calls no extension function, so loading it starts no reading.
const QByteArray PlainPage = "<html><head>" + ReportScript() + "</head><body>plain</body></html>";

// A page whose head script starts a reading that waits for a card.
const QByteArray ReadingPage = "<html><head>" + ReportScript() +
                               "<script>function onStatus(kind, code) { report(code); }"
                               "cef.quillarine.readEID('done.html', '/applet', 'onStatus', 'n', "
                               "'d', 'c');</script></head><body>reading</body></html>";

// What the status bar showed, to tell a reading that ended on a card put into the shared
// virtual reader by some other program.
std::string Shown(const TestWindow& window)
{
    return window.StatusTexts().join(QLatin1Char('|')).toStdString();
}

// The constructor writes the two common pages, so they can be served before a test makes its
// window. Pages that one test alone needs are written in that test.
class HostTest : public testing::Test
{
protected:
    HostTest()
    {
        pages.Write("plain.html", PlainPage);
        pages.Write("reading.html", ReadingPage);
    }

    // Loads the reading page and waits until its reading waits for a card.
    void StartReading(TestWindow& window)
    {
        ASSERT_TRUE(window.Load(pages.Url("/reading.html")));
        ASSERT_TRUE(pages.WaitForReport(QStringLiteral("WAIT_INSERT_CARD"), 20s));
        ASSERT_TRUE(window.Controller().IsReading());
        // Drops the texts shown up to here, the first "Idle." among them, so that a later "Idle."
        // can only mean that the reading has ended.
        window.ClearStatusTexts();
    }

    LogCapture log;
    PageServer pages{PageServer::Plain("127.0.0.2")};
};

TEST_F(HostTest, RequestsCarryTheClientsUserAgent)
{
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/plain.html")));

    const std::vector<RecordedRequest> requests = pages.Service().Requests();
    ASSERT_FALSE(requests.empty());
    // Compares the whole header, so the engine's usual browser identification must be replaced and
    // not merely added to.
    EXPECT_EQ(requests.front().Header("User-Agent"), "Quillarine Client");
}

TEST_F(HostTest, AMoveToTheSameAddressWithAHashKeepsTheReadingAndAnyOtherMoveEndsIt)
{
    TestWindow window(pages.Url("/"));
    StartReading(window);
    const QString reading = pages.Url("/reading.html");
    EXPECT_EQ(window.Browser().CurrentUrl(), reading);

    // Adds an empty fragment, which changes the address without loading a new document.
    window.Evaluate(QStringLiteral("location.href = location.href + '#'; 1"));
    // Waits on the view's own address, because the host's CurrentUrl keeps the form without the
    // hash and would never show that the move took place.
    ASSERT_TRUE(WaitUntil(
        [&] { return window.Browser().View()->url().toString() == reading + QLatin1Char('#'); },
        10s));
    // Time for a wrongly ended reading to show itself before the checks.
    RunEventsFor(1500ms);
    EXPECT_TRUE(window.Controller().IsReading()) << Shown(window);
    EXPECT_EQ(window.Browser().CurrentUrl(), reading);
    EXPECT_TRUE(window.StatusTexts().filter(QStringLiteral("Idle.")).isEmpty());

    // This move stays in the same document too, but its address differs by more than a bare hash,
    // so the host takes it as leaving the page: the reading ends and CurrentUrl follows.
    window.Evaluate(QStringLiteral("location.hash = 'elsewhere'; 1"));
    EXPECT_TRUE(WaitUntil([&] { return !window.Controller().IsReading(); }, 10s));
    EXPECT_EQ(window.Browser().CurrentUrl(), reading + QStringLiteral("#elsewhere"));
    EXPECT_EQ(window.StatusTexts().last(), QStringLiteral("Idle."));
}

TEST_F(HostTest, ASubFrameMovesWithoutTouchingTheReading)
{
    pages.Write("framed.html",
                "<html><head>" + ReportScript() +
                    "<script>function onStatus(kind, code) { report(code); }"
                    "cef.quillarine.readEID('done.html', '/applet', 'onStatus', 'n', 'd', 'c');"
                    "</script></head><body><iframe src='plain.html'></iframe></body></html>");
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/framed.html")));
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("WAIT_INSERT_CARD"), 20s));
    window.ClearStatusTexts();

    // No page is written under this name. The request for it is enough to show that the frame has
    // moved.
    window.Evaluate(QStringLiteral("document.querySelector('iframe').src = 'inner.html'; 1"));
    ASSERT_TRUE(
        WaitUntil([&] { return !pages.Gets(QStringLiteral("/inner.html")).isEmpty(); }, 10s));
    RunEventsFor(1500ms);
    // The host's address stays that of the outer page, since only moves of the main frame count.
    EXPECT_EQ(window.Browser().CurrentUrl(), pages.Url("/framed.html"));
    EXPECT_TRUE(window.Controller().IsReading()) << Shown(window);
    EXPECT_TRUE(window.StatusTexts().filter(QStringLiteral("Idle.")).isEmpty());
}

TEST_F(HostTest, AnAlertGoesToTheLogWithoutADialog)
{
    // In a browser, alert holds up the script until it is dismissed. The report after it therefore
    // arrives only if the host dismisses the alert by itself.
    pages.Write("alert.html", "<html><head>" + ReportScript() +
                                  "<script>alert('Card refused: see the desk');"
                                  "report('after alert');</script></head></html>");
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/alert.html")));

    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("after alert"), 10s));
    // The log names the page's origin with its port and no closing slash, so the expected text is
    // put together from the port the server got.
    const QString origin = QStringLiteral("http://127.0.0.2:%1").arg(QUrl(pages.Url("/")).port());
    EXPECT_TRUE(log.Messages().contains(
        QStringLiteral("Alert of %1: Card refused: see the desk").arg(origin)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HostTest, AnUnreachableAddressIsLoggedAndShownAsTheBrowsersErrorPage)
{
    // Listening lets the system pick a free port, and closing leaves that port with no listener,
    // so a connection to it is refused at once instead of timing out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
    const QString address = QStringLiteral("http://127.0.0.2:%1/").arg(closed.serverPort());
    closed.close();
    TestWindow window(pages.Url("/"));

    EXPECT_FALSE(window.Load(address));
    // -102 is the engine's own number for a refused connection, logged together with its name.
    EXPECT_TRUE(log.Messages().contains(QStringLiteral("ChromiumLoadError ") + address +
                                        QStringLiteral(" => -102: net::ERR_CONNECTION_REFUSED")))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
    // The address that failed stays current while the error page is shown, and the text found in
    // the page proves that an error page is there and not a blank one.
    EXPECT_EQ(window.Browser().CurrentUrl(), address);
    EXPECT_FALSE(window.Evaluate(QStringLiteral("document.body.innerText")).isEmpty());
}

TEST_F(HostTest, AHoveredLinkIsLogged)
{
    // Without a margin, the block link covers the page's top left 400 by 200 pixels, so both mouse
    // points used below lie on it.
    pages.Write("link.html", "<html><body style='margin:0'><a id='link' href='/target.html' "
                             "style='display:block;width:400px;height:200px'>target</a>"
                             "</body></html>");
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/link.html")));
    // The view passes its input to an inner widget, its focus proxy; mouse events have to be sent
    // there to reach the page.
    QWidget* surface = window.Browser().View()->focusProxy();
    ASSERT_NE(surface, nullptr);

    const QString hovered = QStringLiteral("Status: ") + pages.Url("/target.html");
    // The moves are repeated on each round because the page may not yet be laid out when the first
    // ones arrive. Two different points make sure that the pointer really moves every time.
    EXPECT_TRUE(WaitUntil(
        [&] {
            QTest::mouseMove(surface, QPoint(100, 100));
            QTest::mouseMove(surface, QPoint(120, 110));
            return log.Messages().contains(hovered);
        },
        10s))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(HostTest, RefreshReloadsBypassingTheCache)
{
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/plain.html")));

    window.Browser().Refresh();
    // The first load and the reload make two requests. A reload answered from the cache would
    // leave the count at one.
    ASSERT_TRUE(
        WaitUntil([&] { return pages.Gets(QStringLiteral("/plain.html")).size() == 2; }, 10s));
    const std::vector<RecordedRequest> requests = pages.Service().Requests();
    // Searches from the newest request backwards, so it finds the reload and not the first load.
    // The two requests asserted above make sure that there is one to find.
    const auto reload = std::find_if(requests.rbegin(), requests.rend(), [](const auto& request) {
        return request.Target() == "/plain.html";
    });
    EXPECT_EQ(reload->Header("Cache-Control"), "no-cache");
}

TEST_F(HostTest, DeveloperToolsOpenInAWindowOfTheirOwn)
{
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/plain.html")));

    window.Browser().ShowDevTools();
    // Null until a developer tools page has been attached to the inspected page.
    QWebEnginePage* tools = window.Browser().View()->page()->devToolsPage();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return tools->url().scheme() == QLatin1String("devtools"); }, 10s))
        << tools->url().toString().toStdString();
    // The tools page's parent has to be a view of its own, which is then checked to be a visible
    // top-level window and not a part of the main one.
    auto* toolsView = qobject_cast<QWebEngineView*>(tools->parent());
    ASSERT_NE(toolsView, nullptr);
    EXPECT_TRUE(toolsView->isWindow());
    EXPECT_TRUE(toolsView->isVisible());
}

TEST_F(HostTest, AWebServersQuestionForCredentialsIsLoggedAndNotAnswered)
{
    // Status 401 with this header is what makes a browser ask for a user name and password. The
    // form's post to /applet is the request that draws it.
    pages.Service().SetRefusedAnswer(
        {.extraHeaders = {{"WWW-Authenticate", "Basic realm=\"Back office\""}}, .status = 401});
    pages.Write("form.html", "<html><body><form method='post' action='/applet'>"
                             "<input name='a' value='b'></form></body></html>");
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/form.html")));

    window.Evaluate(QStringLiteral("document.forms[0].submit(); 1"));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return log.Messages().contains(
                QStringLiteral("Auth Credentials => 127.0.0.2 / Back office /"));
        },
        10s))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
    // Leaves time for a second attempt with credentials, which would carry an Authorization
    // header.
    RunEventsFor(500ms);
    const std::vector<RecordedRequest> requests = pages.Service().Requests();
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.Header("Authorization").has_value();
    }));
}

// The zoom actions from a stored level: '+' zooms in, '-' out, '0' resets.
struct ZoomCase
{
    const char* name;
    // The level that the window holds before the browser is created.
    double stored;
    const char* actions;
    // The level the page is really drawn at; the factor is 1.2 to its power, so level 2 gives 1.44
    // and level -2 about 0.69.
    double shown;
    // Differs from the shown level when the stored one is out of the engine's range and no action
    // has changed it.
    double storedAfter;
};

class ZoomTest : public HostTest, public testing::WithParamInterface<ZoomCase>
{
};

TEST_P(ZoomTest, TheLevelMovesByStepsOfTwentyPercentWithinWhatTheEngineShows)
{
    TestWindow window(pages.Url("/"), GetParam().stored);
    ASSERT_TRUE(window.Load(pages.Url("/plain.html")));
    for (const char* action = GetParam().actions; *action; ++action) {
        if (*action == '+')
            window.Browser().ZoomIn();
        else if (*action == '-')
            window.Browser().ZoomOut();
        else
            window.Browser().ZoomReset();
    }

    const double factor = window.Browser().View()->zoomFactor();
    EXPECT_NEAR(factor, std::pow(1.2, GetParam().shown), 1e-6);
    EXPECT_EQ(window.StoredZoomLevel(), GetParam().storedAfter);
    // What the page is drawn at, as the page itself sees it once the engine has told it.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The ratio takes in the page's zoom and the display's scale alike, so it equals the
            // factor only on a display with a scale of 1.
            const double ratio =
                window.Evaluate(QStringLiteral("window.devicePixelRatio")).toDouble();
            return std::abs(ratio - factor) < 1e-3;
        },
        10s));
}

// The engine shows factors from 0.25 to 5. Level 8 is about 4.30 and level 9 would be 5.16, so
// zooming in stops at 8; level -7 is about 0.28 and -8 would be 0.23, so zooming out stops at -7.
// A stored 20 is shown as the level of 5.0, about 8.83, and stays stored until an action; zooming
// out then counts from the shown level and gives about 7.83, not 19.
INSTANTIATE_TEST_SUITE_P(
    Steps, ZoomTest,
    testing::Values(ZoomCase{"in_twice", 0, "++", 2, 2}, ZoomCase{"out", 1, "-", 0, 0},
                    ZoomCase{"reset", 3, "0", 0, 0}, ZoomCase{"stored_at_creation", -2, "", -2, -2},
                    ZoomCase{"not_beyond_the_largest", 8, "+", 8, 8},
                    ZoomCase{"not_below_the_smallest", -7, "-", -7, -7},
                    ZoomCase{"stored_beyond_shown_at_the_end", 20, "", ZoomScale::LevelOf(5.0), 20},
                    ZoomCase{"back_from_beyond", 20, "-", ZoomScale::LevelOf(5.0) - 1,
                             ZoomScale::LevelOf(5.0) - 1}),
    [](const testing::TestParamInfo<ZoomCase>& info) { return info.param.name; });

TEST_F(HostTest, ALostZoomLevelIsRestoredOnceWithAReload)
{
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/plain.html")));
    // The page already has the stored level, so there is nothing to restore and no reload.
    EXPECT_FALSE(window.Browser().RestoreZoom());

    // Changes the stored level behind the browser's back, so that it no longer agrees with the
    // factor in use.
    window.WriteZoomLevel(2);
    EXPECT_TRUE(window.Browser().RestoreZoom());
    EXPECT_NEAR(window.Browser().View()->zoomFactor(), 1.44, 1e-6);
    // The second request is the reload that goes with restoring. After it both levels agree again,
    // so the last call finds nothing to do.
    EXPECT_TRUE(
        WaitUntil([&] { return pages.Gets(QStringLiteral("/plain.html")).size() == 2; }, 10s));
    EXPECT_FALSE(window.Browser().RestoreZoom());
}

// The engine keeps zoom by host, so a page from another host could come up at the default size.
// One step from level 0 must still give 1.2 there, with nothing left for RestoreZoom to put right.
TEST_F(HostTest, TheZoomLevelHoldsAcrossPagesOfOtherOrigins)
{
    PageServer other(PageServer::Plain("127.0.0.3"));
    other.Write("plain.html", PlainPage);
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/plain.html")));
    window.Browser().ZoomIn();

    ASSERT_TRUE(window.Load(other.Url("/plain.html")));
    EXPECT_NEAR(window.Browser().View()->zoomFactor(), 1.2, 1e-6);
    EXPECT_FALSE(window.Browser().RestoreZoom());
}

} // namespace
