// A kiosk started before its service: it keeps its own notice up and tries again with growing
// pauses, and its start page shows once the service is up. A page that fails to load later is
// tried again as itself, but for the answer to a form, which the start page replaces.
#include "ClientCase.h"
#include "DevToolsPage.h"
#include "EventWait.h"
#include "QtPrinters.h"
#include "ReconnectNotice.h"
#include "StatusBarText.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

using namespace std::chrono_literals;

namespace {

// An address of this test's own, where nothing listens until the service starts.
const char* const KioskService = "127.0.0.19";
// The service of the kiosks whose later pages fail, and their browser debugging port, through
// which a case leaves the start page as a visitor or the service's script would.
const char* const PageService = "127.0.0.18";
constexpr unsigned short DebuggingPort = 9222;
const QString Retry = QStringLiteral("The page could not be loaded: ");

// What the full-screen kiosk shows while it reconnects: the notice over its whole view, drawn
// by the notice itself.
QImage NoticePicture(const QSize& size)
{
    QWidget view;
    view.resize(size);
    ReconnectNotice notice(view);
    notice.Cover();
    return notice.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool ShowsNotice(X11Session::WindowId window, const QImage& notice)
{
    return PictureOfWindow(window).convertToFormat(QImage::Format_RGB32) == notice;
}

// The kiosk, started on the service at the address.
class KioskCase : public testing::Test
{
protected:
    explicit KioskCase(const char* service)
    {
        x11.ResetIdleTime();
        // The tests read the kiosk's page through the browser's remote debugging, which a kiosk
        // serves only where the installation allows it.
        install.WriteIni(QByteArray("[Installation]\r\nDemoAddress=https://") + service +
                         "\r\nCaBundle=" + Pki.toUtf8() +
                         "/server-ca.pem\r\nKioskDeveloperTools=1\r\n");
    }

    bool WaitForLog(const QString& message, std::chrono::milliseconds timeout) const
    {
        return WaitUntil([&] { return log.Contains(message); }, timeout);
    }
    std::string LogText() const { return log.Messages().join(QLatin1Char('\n')).toStdString(); }

    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    ClientLog log{install.BinaryFolder()};
    X11Session x11;
};

class ReconnectTest : public KioskCase
{
protected:
    ReconnectTest()
        : KioskCase(KioskService)
    {}

    std::optional<PageServer> service;
};

TEST_F(ReconnectTest, AKioskStartedBeforeItsServiceShowsItsStartPageOnceTheServiceIsUp)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QProcess& client = install.Start({QStringLiteral("connect"), QStringLiteral("demo")});
    const QString retry = Retry + QStringLiteral("the start page loads again in ");
    // The fourth failure, some nine seconds after the start: the pauses have grown so far.
    ASSERT_TRUE(WaitForLog(retry + "8000 ms", 30s)) << LogText();
    EXPECT_EQ(log.Messages().filter(retry), (QStringList{retry + "1000 ms", retry + "2000 ms",
                                                         retry + "4000 ms", retry + "8000 ms"}));
    EXPECT_EQ(
        log.Messages().filter(QStringLiteral("ChromiumLoadError https://") + KioskService).size(),
        4)
        << LogText();
    const std::optional<X11Session::WindowId> kiosk =
        x11.WaitForWindow(client.processId(), MainTitle, 10s);
    ASSERT_TRUE(kiosk);
    const QImage notice = NoticePicture(x11.Geometry(*kiosk).size());
    EXPECT_TRUE(WaitUntil([&] { return ShowsNotice(*kiosk, notice); }, 10s))
        << "the kiosk does not show its notice";

    // The service comes up 10 s after the kiosk, as one that boots slower than the terminal.
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, 10000 - sinceStart.elapsed())));
    service.emplace(Tls(KioskService));
    service->Write("index.html", ReadingPage("report('loaded');"));
    ASSERT_TRUE(service->WaitForReport(QStringLiteral("loaded"), 30s)) << LogText();
    EXPECT_LT(sinceStart.elapsed(), 60000) << "the start page came later than a minute";
    EXPECT_TRUE(WaitUntil([&] { return !ShowsNotice(*kiosk, notice); }, 10s))
        << "the notice stays over the start page";
    EXPECT_EQ(service->Gets(QStringLiteral("/")).size(), 1);
}

// How a case's kiosk leaves its start page for the page that fails.
enum class Leave {
    Never,  // the start page itself fails
    Script, // the page's script moves on, as the service's pages do
    Link,   // a visitor clicks a link
    Form,   // a visitor sends a form by POST
};

// The service is down while the kiosk asks for a page, and up again before the kiosk tries
// again.
struct FailedPage
{
    const char* name;
    Leave leave;
    // The page the start page's script moves to.
    const char* target;
    // What the log says the kiosk does, before the pause.
    const char* retry;
    // The pages that loaded, in order.
    std::vector<const char*> loaded;
    // The requests for pages that reached the service, in order.
    std::vector<const char*> fetched;
    // The address the kiosk shows at last.
    const char* shown;
};

void PrintTo(const FailedPage& failed, std::ostream* out)
{
    *out << failed.name;
}

// The service answers this page with 503 and an empty body, which the engine reports as it
// reports any page of an HTTP error status.
const char* const Unavailable = "/unavailable.html";

QByteArray LoadedPage(const QByteArray& body = {})
{
    return "<html><head>" + ReportScript() +
           "<script>report(location.href);</script></head><body>" + body + "</body></html>";
}

class FailedPageTest : public KioskCase, public testing::WithParamInterface<FailedPage>
{
protected:
    FailedPageTest()
        : KioskCase(PageService)
    {
        install.SetEnvironment(
            QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
            QStringLiteral("%1:%2").arg(QLatin1String(PageService)).arg(DebuggingPort));
        service.Write("index.html",
                      LoadedPage("<a id='link' href='/linked.html'>Linked</a>"
                                 "<form method='post' action='/posted'><input name='points' "
                                 "value='120'><button id='post'>Post</button></form>"));
        service.Write("transaction.html", LoadedPage());
        service.Write("linked.html", LoadedPage());
    }

    // The kiosk fails to load a page while the service is down; the service comes back then.
    void FailWhileTheServiceIsDown(const std::function<void()>& askForPage)
    {
        service.Service().Stop();
        askForPage();
        ASSERT_TRUE(WaitUntil([&] { return !log.Messages().filter(Retry).isEmpty(); }, 30s))
            << LogText();
        service.Service().Start();
    }

    void LeaveStartPage(Leave leave, const char* target)
    {
        ASSERT_TRUE(service.WaitForReport(service.Url(QStringLiteral("/")), 60s)) << LogText();
        ASSERT_TRUE(page.Attach(service.Url(QStringLiteral("/")), 30s));
        ASSERT_TRUE(page.WaitUntilTrue(QStringLiteral("document.readyState === 'complete'"), 30s));
        ASSERT_TRUE(page.WaitUntilFillingTheScreen(30s));
        FailWhileTheServiceIsDown([&] {
            if (leave == Leave::Script)
                page.Evaluate(QStringLiteral("location.assign('%1')").arg(target));
            else
                EXPECT_TRUE(page.Click(leave == Leave::Link ? QStringLiteral("link")
                                                            : QStringLiteral("post")));
        });
    }

    // What the pages asked for, but for their reports and their icon.
    QStringList Fetched()
    {
        QStringList requests;
        for (const RecordedRequest& request : service.Service().Requests()) {
            const QString target = QString::fromStdString(request.Target());
            const QString path = QUrl(target).path();
            if (path != QLatin1String("/report") && path != QLatin1String("/favicon.ico"))
                requests << QString::fromStdString(request.Method()) + QLatin1Char(' ') + target;
        }
        return requests;
    }

    QStringList Urls(const std::vector<const char*>& paths) const
    {
        QStringList urls;
        for (const char* path : paths)
            urls << service.Url(QLatin1String(path));
        return urls;
    }

    PageServer service{Tls(PageService), {{Unavailable, [](const RecordedRequest&) {
                                               return HttpAnswer{.status = 503};
                                           }}}};
    DevToolsPage page{PageService, DebuggingPort};
};

TEST_P(FailedPageTest, IsTriedAgainAsItselfButForAFormsAnswerWhichGivesWayToTheStartPage)
{
    const FailedPage& failed = GetParam();
    const auto startKiosk = [&] {
        return install.Start({QStringLiteral("connect"), QStringLiteral("demo")}).processId();
    };
    qint64 client = 0;
    if (failed.leave == Leave::Never) {
        ASSERT_NO_FATAL_FAILURE(FailWhileTheServiceIsDown([&] { client = startKiosk(); }));
    } else {
        client = startKiosk();
        ASSERT_NO_FATAL_FAILURE(LeaveStartPage(failed.leave, failed.target));
    }

    const QStringList fetched(failed.fetched.begin(), failed.fetched.end());
    ASSERT_TRUE(WaitUntil([&] { return Fetched().size() >= fetched.size(); }, 30s)) << LogText();
    // Once the notice is gone, the kiosk has taken its last answer.
    const std::optional<X11Session::WindowId> kiosk = x11.WaitForWindow(client, MainTitle, 10s);
    ASSERT_TRUE(kiosk);
    const QImage notice = NoticePicture(x11.Geometry(*kiosk).size());
    EXPECT_TRUE(WaitUntil([&] { return !ShowsNotice(*kiosk, notice); }, 10s))
        << "the notice stays over the page";
    const QStringList loaded = Urls(failed.loaded);
    EXPECT_TRUE(WaitUntil([&] { return service.Reports().size() >= loaded.size(); }, 10s));
    EXPECT_EQ(service.Reports(), loaded);
    EXPECT_EQ(Fetched(), fetched);
    EXPECT_EQ(log.Messages().filter(Retry), QStringList(Retry + failed.retry + "1000 ms"));
    ASSERT_TRUE(page.Attach(service.Url(QStringLiteral("/")), 30s));
    EXPECT_EQ(page.Evaluate(QStringLiteral("location.href")).toString(),
              service.Url(QLatin1String(failed.shown)));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FailedPageTest,
    testing::Values(FailedPage{"start_page",
                               Leave::Never,
                               "",
                               "the start page loads again in ",
                               {"/"},
                               {"GET /"},
                               "/"},
                    FailedPage{"transaction_page",
                               Leave::Script,
                               "/transaction.html?visit=7",
                               "it loads again in ",
                               {"/", "/transaction.html?visit=7"},
                               {"GET /", "GET /transaction.html?visit=7"},
                               "/transaction.html?visit=7"},
                    FailedPage{"link",
                               Leave::Link,
                               "",
                               "it loads again in ",
                               {"/", "/linked.html"},
                               {"GET /", "GET /linked.html"},
                               "/linked.html"},
                    FailedPage{"form_post",
                               Leave::Form,
                               "",
                               "the start page loads again in ",
                               {"/", "/"},
                               {"GET /", "GET /"},
                               "/"},
                    // The service is back, but answers the page with 503 and nothing more: that is
                    // its page all the same, which ends the notice and is not asked for again.
                    FailedPage{"unavailable_empty",
                               Leave::Script,
                               Unavailable,
                               "it loads again in ",
                               {"/"},
                               {"GET /", "GET /unavailable.html"},
                               Unavailable}),
    [](const testing::TestParamInfo<FailedPage>& info) { return info.param.name; });

} // namespace
