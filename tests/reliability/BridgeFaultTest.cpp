// A page that misuses the bridge: arguments that are no texts, texts of 10 MB, line breaks in
// what becomes a header, calls from pages and frames of another origin, and a flood of calls.
// The client stays up, nothing reaches a service from another origin, and the next reading
// works.
#include "ProgramCase.h"

#include "CardPresence.h"
#include "EventWait.h"
#include "VirtualCard.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonValue>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString Refused = QStringLiteral("Native call refused: the page origin https://%1:443 is "
                                       "not allowed")
                            .arg(QLatin1String(ForeignAddress));

// A message of the web channel's protocol with the fields, sent straight over its transport.
QString ChannelMessage(const char* fields)
{
    return QStringLiteral("qt.webChannelTransport.send(JSON.stringify({id: 900000, %1}))")
        .arg(QLatin1String(fields));
}

class BridgeFaultTest : public ProgramCase
{
protected:
    void StartOnTheStartPage()
    {
        StartClient();
        ASSERT_TRUE(pages.WaitForReport(QStringLiteral("loaded"), 60s)) << LogText();
        ASSERT_TRUE(AttachToPage(pages.Url(QStringLiteral("/"))));
    }
    // Runs the script in the page, then waits until the page's calls have reached the client:
    // a reading asked after them arrives after them.
    void RunInPage(const QString& script)
    {
        const qsizetype before = log.Messages().filter(QStringLiteral("Read eId")).size();
        ASSERT_EQ(page.Evaluate(script + QStringLiteral(";cef.quillarine.readEID('', '/after', "
                                                        "'', '', '', '');true")),
                  QJsonValue(true))
            << "the script did not run to its end";
        EXPECT_TRUE(WaitUntil(
            [&] {
                const QStringList reads = log.Messages().filter(QStringLiteral("Read eId"));
                return reads.size() > before && reads.last().contains(QStringLiteral("/after"));
            },
            60s))
            << script.toStdString() << "\n"
            << LogText();
    }
    std::vector<RecordedRequest> Posts(PageServer& server) const
    {
        std::vector<RecordedRequest> posts;
        for (const RecordedRequest& request : server.Service().Requests()) {
            if (request.Method() == "POST")
                posts.push_back(request);
        }
        return posts;
    }
};

// Each is run in the allowed page; none may end the client or its bridge.
TEST_F(BridgeFaultTest, CallsWithArgumentsThatAreNoTextsLeaveTheBridgeServing)
{
    StartOnTheStartPage();
    const QStringList scripts = {
        "cef.quillarine.readEID(1, {}, [], null, true, function () {})",
        "cef.quillarine.readEID(Symbol('s'), 2n, new String('x'), NaN, -0, {toString: "
        "function () { throw new Error('no'); }})",
        "cef.quillarine.copyClipboard({toString: function () { throw new Error('no'); }})",
        "cef.quillarine.copyClipboard()",
        "cef.quillarine.readEID.apply(null, new Array(5000).fill('a'))",
        // The channel's own messages, as a page that bypasses the extension sends them.
        "qt.webChannelTransport.send('{not json')",
        ChannelMessage("type: 6, object: 'quillarineNative', method: 'call', args: [{}, 5]"),
        ChannelMessage("type: 6, object: 'quillarineNative', method: 'call', "
                       "args: ['readEID', [1, [2], {a: 3}, null, 'e', 'f']]"),
        ChannelMessage("type: 6, object: 'quillarineNative', method: 'deleteLater', args: []"),
        ChannelMessage("type: 7, object: 'quillarineNative', property: 0, value: 'renamed'"),
        ChannelMessage("type: 6, object: 'nothing', method: 'call', args: []"),
    };
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        RunInPage(script);
        ASSERT_TRUE(Running()) << LogText();
    }
    ExpectTheNextReadingToWork();
}

// Texts of 10 MB where a page passes a few dozen characters, read with a card in the reader, so
// that they go on to the service. Each call comes from the start page, with its status function.
TEST_F(BridgeFaultTest, TenMegabyteArgumentsLeaveTheClientServingAndTheLogSmall)
{
    StartOnTheStartPage();
    const std::unique_ptr<VirtualCard> card = InsertIdentityCard();
    for (const char* call :
         {"cef.quillarine.readEID('done.html', '/applet', 'onStatus', big, big, big)",
          "cef.quillarine.readEID(big, '/applet?' + big, 'onStatus', big, big, big)",
          "cef.quillarine.copyClipboard(big)"}) {
        SCOPED_TRACE(call);
        const qsizetype loads = pages.Reports().count(QStringLiteral("loaded"));
        page.Evaluate(QStringLiteral("location.href = '%1'").arg(pages.Url("/")));
        ASSERT_TRUE(WaitUntil(
            [&] { return pages.Reports().count(QStringLiteral("loaded")) > loads; }, 30s));
        const qsizetype readings = pages.Reports().count(QStringLiteral("READING_CARD"));
        page.Evaluate(QStringLiteral("var big = 'x'.repeat(10 * 1024 * 1024); %1; true")
                          .arg(QLatin1String(call)));
        if (QByteArray(call).contains("readEID")) {
            EXPECT_TRUE(WaitUntil(
                [&] { return pages.Reports().count(QStringLiteral("READING_CARD")) > readings; },
                30s));
        }
        // Long enough for the reading to have said hello to the service.
        RunEventsFor(5s);
        ASSERT_TRUE(Running());
    }
    card->Remove();
    ASSERT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
    qint64 logSize = 0;
    for (const QFileInfo& file : QDir(install.BinaryFolder()).entryInfoList({"*.log"}))
        logSize += file.size();
    EXPECT_LT(logSize, 1024 * 1024);
    ExpectTheNextReadingToWork();
}

// A line break in the cookie or the navigator text would start a header line of the page's
// choosing in the requests to the service.
TEST_F(BridgeFaultTest, LineBreaksInTheCookieAndTheNavigatorTextAddNoHeaderLine)
{
    pages.Write("index.html",
                ReadingPage("cef.quillarine.readEID('done.html', '/applet', 'onStatus', "
                            "'navigator\\r\\nX-Injected: navigator', 'd', "
                            "'session=a\\r\\nX-Injected: cookie\\nX-Too: lf\\rX-Too: cr');"));
    StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("WAIT_INSERT_CARD"), 60s)) << LogText();
    const std::unique_ptr<VirtualCard> card = InsertIdentityCard();
    ExpectReadingToThePostProcessPage();

    const std::vector<RecordedRequest> posts = Posts(pages);
    ASSERT_FALSE(posts.empty());
    for (const RecordedRequest& request : posts) {
        EXPECT_EQ(request.Header("X-Injected"), std::nullopt) << request.Head();
        EXPECT_EQ(request.Header("X-Too"), std::nullopt) << request.Head();
        for (const char* name : {"Cookie", "User-Agent"}) {
            const std::string value = request.Header(name).value_or("");
            EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << request.Head();
        }
    }
    const auto identity = pages.Service().LastIdentityData();
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(identity->Accepted()) << identity->problem;
}

// The foreign page is loaded in the main frame, where it has the extension and the channel,
// and in a frame of the allowed page, where it has neither and cannot reach the parent's.
TEST_F(BridgeFaultTest, PagesAndFramesOfAnotherOriginReachNothing)
{
    const QByteArray calls =
        "function misuse() {"
        "  for (const service of ['/applet', '" +
        pages.Url(QStringLiteral("/applet")).toUtf8() +
        "']) {"
        "    cef.quillarine.readEID('done.html', service, 'onStatus', 'n', 'd', 'foreign');"
        "    cef.quillarine.copyClipboard('foreign');"
        "  }"
        "}";
    foreign.Write("frame.html",
                  "<html><head>" + ReportScript() +
                      "<script>"
                      "report('frame cef ' + typeof cef);"
                      "report('frame qt ' + typeof qt);"
                      "try { parent.cef.quillarine.readEID('a', '/applet', 'b', 'c', 'd', 'e');"
                      "  report('frame reached the parent'); }"
                      "catch (e) { report('frame refused ' + e.name); }"
                      "</script></head><body>frame</body></html>");
    foreign.Write("main.html", ReadingPage(calls + "misuse();"
                                                   "var rounds = 0;"
                                                   "var flood = setInterval(function () {"
                                                   "  misuse();"
                                                   "  if (++rounds == 200) {"
                                                   "    clearInterval(flood); report('flooded'); }"
                                                   "}, 10);"));
    pages.Write("index.html", "<html><head>" + ReportScript() +
                                  "<script>report('loaded');</script></head><body><iframe src='" +
                                  foreign.Url(QStringLiteral("/frame.html")).toUtf8() +
                                  "'></iframe></body></html>");
    StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("loaded"), 60s)) << LogText();
    EXPECT_TRUE(foreign.WaitForReport(QStringLiteral("frame refused SecurityError"), 30s))
        << foreign.Reports().join(' ').toStdString();
    EXPECT_TRUE(foreign.Reports().contains(QStringLiteral("frame cef undefined")));
    EXPECT_TRUE(foreign.Reports().contains(QStringLiteral("frame qt undefined")));

    ASSERT_TRUE(AttachToPage(pages.Url(QStringLiteral("/"))));
    page.Evaluate(QStringLiteral("location.href = '%1'").arg(foreign.Url("/main.html")));
    ASSERT_TRUE(foreign.WaitForReport(QStringLiteral("flooded"), 60s)) << LogText();
    EXPECT_TRUE(WaitForLog(Refused)) << LogText();
    ASSERT_TRUE(Running());

    // 804 calls were refused: the repeats of one refusal make one line.
    EXPECT_EQ(log.Messages().count(Refused), 1) << LogText();
    EXPECT_TRUE(log.Messages().filter(QStringLiteral("Read eId")).isEmpty()) << LogText();
    EXPECT_TRUE(Posts(pages).empty());
    EXPECT_TRUE(Posts(foreign).empty());

    page.Evaluate(QStringLiteral("location.href = '%1'").arg(pages.Url("/")));
    ASSERT_TRUE(
        WaitUntil([&] { return pages.Reports().count(QStringLiteral("loaded")) == 2; }, 60s));
    ExpectTheNextReadingToWork();
    for (const RecordedRequest& request : Posts(pages))
        EXPECT_EQ(request.Header("Cookie"), "session=e2e") << request.Head();
}

// A page gone wrong asks for a reading every 10 ms for 10 s. Each call replaces the reading
// before; the client keeps up with them and then reads the card for the last one.
TEST_F(BridgeFaultTest, AHundredCallsASecondForTenSecondsLeaveOneReading)
{
    pages.Write("flood.html", ReadingPage("var calls = 0;"
                                          "var flood = setInterval(function () {" +
                                          ReadEid +
                                          "  if (++calls == 1000) {"
                                          "    clearInterval(flood); report('flooded'); }"
                                          "}, 10);"));
    StartOnTheStartPage();
    page.Evaluate(QStringLiteral("location.href = '%1'").arg(pages.Url("/flood.html")));
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("flooded"), 60s)) << LogText();
    ASSERT_TRUE(Running());

    const std::unique_ptr<VirtualCard> card = InsertIdentityCard();
    ExpectReadingToThePostProcessPage();
    const auto identity = pages.Service().LastIdentityData();
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(identity->Accepted()) << identity->problem;
    // One hello per reading that reached the card: the last one only.
    size_t hellos = 0;
    for (const RecordedRequest& request : Posts(pages))
        hellos += request.Header("X_APPLETPROTOCOL_TYPE") == "HelloMessage" ? 1 : 0;
    EXPECT_EQ(hellos, 1u);
    std::cout << "log lines after the flood: " << log.Messages().size() << "\n";
}

} // namespace
