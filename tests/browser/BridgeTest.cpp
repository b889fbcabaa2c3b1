/*
 * Local servers hand out pages whose head scripts call cef.quillarine.readEID and copyClipboard,
 * and the tests check whether each call starts a reading, fills the clipboard or is refused. A
 * page reports back to its server what a call returned and what its callback received, while the
 * effects in the program show in the window's controller, its status texts and the log. A call may
 * return before its effect is there, so the tests first wait for the page's report and then poll
 * for the effect. Pages are written before they are loaded, and settings before the window is
 * made.
 */
#include "EventWait.h"
#include "ExecutablePaths.h"
#include "LogCapture.h"
#include "PageServer.h"
#include "ProfileFile.h"
#include "QtPrinters.h"
#include "TestWindow.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// This text is the beginning of the next one, but the tests look in a list of whole texts, so
// finding one never counts as finding the other.
const QString Requested = QStringLiteral("Requested to connect to eID service");
const QString Erroneous = QStringLiteral("Requested to connect to eID service: Erroneous call");

// A page whose head script calls the extension, before the document has a body, and reports
// what the call returned.
QByteArray PageCalling(const QByteArray& call, const QByteArray& before = {})
{
    // The call is evaluated inside the argument of report, so a report means that the call came
    // back; a call that throws sends none. The callback has a script element of its own ahead of
    // the call, so its name is defined by then, and the extra script runs just before the call in
    // the same element.
    return "<html><head>" + ReportScript() +
           "<script>function onStatus(kind, code) { report(kind + ' ' + code); }</script>"
           "<script>" +
           before + "report('returned ' + typeof (" + call +
           "));</script></head><body>page</body></html>";
}

// An installation setting for the length of a test.
class InstallationSetting
{
public:
    InstallationSetting(const QString& key, const QString& value)
        : m_key(key)
    {
        // A failed write marks the test as failed but lets it go on.
        EXPECT_TRUE(m_ini.WriteString(QStringLiteral("Installation"), key, value));
    }
    // Runs also when a failed ASSERT returns early from the test body. It writes an empty text and
    // does not put back a value that the key had before.
    ~InstallationSetting() { m_ini.WriteString(QStringLiteral("Installation"), m_key, {}); }

private:
    ProfileFile m_ini{ExecutablePaths::IniFileName()};
    QString m_key;
};

// The arguments are JavaScript source, quotes and commas included, and are pasted in unchanged.
QByteArray ReadEidCall(const QByteArray& arguments)
{
    return "cef.quillarine.readEID(" + arguments + ")";
}

// The second is the service's address relative to the page, the third names the callback that
// PageCalling defines, and the sixth is the text that the controller later gives as its cookie.
const QByteArray SixArguments = "'done.html', '/applet', 'onStatus', 'Navigator 1', 'debug', "
                                "'session=42'";

class BridgeTest : public testing::Test
{
protected:
    bool Reading(TestWindow& window) { return window.Controller().IsReading(); }

    // Declared first, so it is made before the server and outlives it.
    LogCapture log;
    PageServer pages{PageServer::Plain("127.0.0.2")};
};

TEST_F(BridgeTest, HeadScriptFindsTheExtensionAndStartsAReadingWithItsArguments)
{
    // A function's length is the number of parameters it declares, so six for readEID and one for
    // copyClipboard give the report "extension 6 1".
    pages.Write("start.html",
                PageCalling(ReadEidCall(SixArguments),
                            "report('extension ' + cef.quillarine.readEID.length + ' ' + "
                            "cef.quillarine.copyClipboard.length);"));
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/start.html")));

    // The callback joins its two arguments with a space, here "status" and the code. This report
    // is proof of the whole way from page to controller and back, so the checks after it need no
    // wait of their own.
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("status WAIT_INSERT_CARD"), 20s))
        << pages.Reports().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pages.Reports().contains(QStringLiteral("extension 6 1")));
    EXPECT_TRUE(pages.Reports().contains(QStringLiteral("returned undefined")));

    EXPECT_TRUE(Reading(window));
    EXPECT_EQ(window.Controller().GetCookie(), QStringLiteral("session=42"));
    // Just the first two texts are compared, since a running reading may add more.
    EXPECT_EQ(window.StatusTexts().mid(0, 2), QStringList({QStringLiteral("Idle."), Requested}));
    // Compared as the beginning of a message, which leaves the rest of the log line open.
    const QString readLine =
        QStringLiteral("Read eId  ") + pages.Url("/start.html") + QStringLiteral(" /applet ");
    EXPECT_TRUE(std::ranges::any_of(log.Messages(), [&](const QString& message) {
        return message.startsWith(readLine);
    })) << log.Messages().join(QLatin1Char('\n')).toStdString();
}

struct ArgumentCase
{
    // Becomes part of the test's name, so it holds only letters, digits and underscores.
    const char* name;
    QByteArray arguments;
    bool reads;
};

class ArgumentCountTest : public BridgeTest, public testing::WithParamInterface<ArgumentCase>
{
};

TEST_P(ArgumentCountTest, SixArgumentsAreNeededAndFurtherOnesIgnored)
{
    pages.Write("start.html", PageCalling(ReadEidCall(GetParam().arguments)));
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/start.html")));
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("returned undefined"), 10s));

    // This text comes for a good and a bad call alike, so it marks the moment from which the
    // outcome can be awaited. The half second after it lets an error text or a reading follow, as
    // the absence of one cannot be polled for.
    ASSERT_TRUE(WaitUntil([&] { return window.StatusTexts().contains(Requested); }, 10s));
    RunEventsFor(500ms);
    EXPECT_EQ(Reading(window), GetParam().reads)
        << window.StatusTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window.StatusTexts().contains(Erroneous), !GetParam().reads);
    if (!GetParam().reads) {
        // The exact list shows that nothing came after the error text, not even a return to idle.
        EXPECT_EQ(window.StatusTexts(),
                  QStringList({QStringLiteral("Idle."), Requested, Erroneous}));
    }
}

// Only the number of arguments decides: five fail, six with a number and a null among them still
// read, and seven read as six do.
INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentCountTest,
    testing::Values(ArgumentCase{"five", "'done.html', '/applet', 'onStatus', 'n', 'd'", false},
                    ArgumentCase{"seven", SixArguments + ", 'seventh'", true},
                    ArgumentCase{"six_not_all_texts",
                                 "'done.html', '/applet', 'onStatus', 4, null, 'c'", true}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

TEST_F(BridgeTest, CopyClipboardPutsTheTextOnTheClipboard)
{
    // A known text beforehand keeps a clipboard left over from an earlier run from passing the
    // test.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The doubled backslash leaves the escape for JavaScript to turn into ë, so the page itself
    // stays ASCII and its character set does not matter.
    pages.Write("start.html",
                PageCalling("cef.quillarine.copyClipboard('Card 6799 9912, Zo\\u00eb')"));
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/start.html")));
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("returned undefined"), 10s));

    EXPECT_TRUE(WaitUntil(
        [] {
            return QGuiApplication::clipboard()->text() == QStringLiteral("Card 6799 9912, Zoë");
        },
        10s))
        << QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(BridgeTest, APageOfAnotherOriginGetsNothingAndALogLine)
{
    PageServer foreign(PageServer::Plain("127.0.0.3"));
    foreign.Write("start.html", PageCalling(ReadEidCall(SixArguments),
                                            "cef.quillarine.copyClipboard('foreign');"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(foreign.Url("/start.html")));
    // The refused call returns undefined just as an accepted one does, so the page cannot tell the
    // difference from it.
    ASSERT_TRUE(foreign.WaitForReport(QStringLiteral("returned undefined"), 10s));

    const QString refused = QStringLiteral("Native call refused: the page origin %1 is not allowed")
                                .arg(foreign.Origin());
    // Both calls are refused; the log writes a repeated line once.
    ASSERT_TRUE(WaitUntil([&] { return log.Messages().contains(refused); }, 10s))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Reading(window));
    EXPECT_EQ(window.StatusTexts(), QStringList(QStringLiteral("Idle.")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(BridgeTest, TheAllowedOriginsSettingReplacesTheStartAddresssOrigin)
{
    PageServer listed(PageServer::Plain("127.0.0.3"));
    listed.Write("start.html", PageCalling(ReadEidCall(SixArguments)));
    pages.Write("start.html", PageCalling(ReadEidCall(SixArguments)));
    // The list replaces the start address's origin instead of adding to it. Its first entry
    // matches neither server, so the listed server is found as a later entry, after a comma and a
    // space.
    const InstallationSetting allowed(QStringLiteral("AllowedOrigins"),
                                      QStringLiteral("https://other.example, ") + listed.Origin());
    TestWindow window(pages.Url("/"));

    ASSERT_TRUE(window.Load(listed.Url("/start.html")));
    EXPECT_TRUE(listed.WaitForReport(QStringLiteral("status WAIT_INSERT_CARD"), 20s));

    // The same window now moves to its own start address's origin, which the setting leaves out.
    ASSERT_TRUE(window.Load(pages.Url("/start.html")));
    const QString refused = QStringLiteral("Native call refused: the page origin %1 is not allowed")
                                .arg(pages.Origin());
    EXPECT_TRUE(WaitUntil([&] { return log.Messages().contains(refused); }, 10s));
}

struct ServiceCase
{
    const char* name;
    // PAGES stands for the page server's origin, which has a port known only once the server runs.
    QByteArray service;
    const char* origin; // of a refused service; empty when allowed
};

class ServiceOriginTest : public BridgeTest, public testing::WithParamInterface<ServiceCase>
{
};

TEST_P(ServiceOriginTest, AReadingStartsOnlyForAServiceOfAnAllowedOrigin)
{
    QByteArray service = GetParam().service;
    service.replace("PAGES", pages.Origin().toUtf8());
    pages.Write("start.html", PageCalling(ReadEidCall("'done.html', '" + service +
                                                      "', 'onStatus', 'n', 'd', 'c'")));
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/start.html")));
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("returned undefined"), 10s));

    const QString origin = QLatin1String(GetParam().origin);
    // An empty origin in the case means that the service is allowed, so a reading must begin and
    // there is no refusal to look for.
    if (origin.isEmpty()) {
        EXPECT_TRUE(WaitUntil([&] { return Reading(window); }, 10s));
        return;
    }
    const QString refused =
        QStringLiteral("readEID refused: the service origin %1 is not allowed").arg(origin);
    ASSERT_TRUE(WaitUntil([&] { return log.Messages().contains(refused); }, 10s))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Reading(window));
    EXPECT_EQ(window.StatusTexts(), QStringList(QStringLiteral("Idle.")));
}

// The log names an origin with its port even where the address leaves it out, hence 443 for plain
// https. In the last case the part before the @ is a user name and the real host is evil.example;
// such an address gets the origin "null", so the allowed host in front does not help it.
INSTANTIATE_TEST_SUITE_P(
    Services, ServiceOriginTest,
    testing::Values(
        ServiceCase{"relative_to_the_page", "applet", ""},
        ServiceCase{"absolute_same_origin", "PAGES/applet", ""},
        ServiceCase{"another_host", "http://127.0.0.3:8080/applet", "http://127.0.0.3:8080"},
        ServiceCase{"another_scheme", "https://127.0.0.2/applet", "https://127.0.0.2:443"},
        ServiceCase{"user_name_before_the_host", "http://127.0.0.2@evil.example/applet", "null"}),
    [](const testing::TestParamInfo<ServiceCase>& info) { return info.param.name; });

// Card data goes over plain http to a loopback host alone (the pages here are one): the
// fallback client would post it to another in clear.
TEST_F(BridgeTest, AServiceOverPlainHttpOffLoopbackGetsNoReading)
{
    // Both origins are on the list, here parted by a space, so the refusal can come from the
    // scheme alone and not from the origin check.
    const InstallationSetting allowed(QStringLiteral("AllowedOrigins"),
                                      pages.Origin() + QStringLiteral(" http://kiosk.example"));
    pages.Write("start.html", PageCalling(ReadEidCall(
                                  "'done.html', 'http://kiosk.example/applet', 'onStatus', 'n', "
                                  "'d', 'c'")));
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/start.html")));
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("returned undefined"), 10s));

    const QString refused =
        QStringLiteral("readEID refused: the service origin http://kiosk.example:80 is not https");
    ASSERT_TRUE(WaitUntil([&] { return log.Messages().contains(refused); }, 10s))
        << log.Messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Reading(window));
    EXPECT_EQ(window.StatusTexts(), QStringList(QStringLiteral("Idle.")));
}

TEST_F(BridgeTest, ScriptsRunInThePageUntilTheWindowIsClosing)
{
    pages.Write("start.html", "<html><head>" + ReportScript() + "</head><body></body></html>");
    TestWindow window(pages.Url("/"));
    ASSERT_TRUE(window.Load(pages.Url("/start.html")));

    // Shows that scripts sent this way do reach the page, without which the missing report at the
    // end would prove nothing.
    window.Browser().ExecuteScript(QStringLiteral("report('open');"));
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("open"), 10s));
    window.SetClosing();
    window.Browser().ExecuteScript(QStringLiteral("report('closing');"));
    // Evaluate still works once the window is closing, so its report shows that the page is alive
    // and that the "closing" script was held back by the host. The final 1 gives the script a
    // result to return.
    window.Evaluate(QStringLiteral("report('after'); 1"));
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("after"), 10s));
    RunEventsFor(300ms);
    EXPECT_FALSE(pages.Reports().contains(QStringLiteral("closing")));
}

} // namespace
