// The real client when the page asks for readings faster than a worker ends: a new reading
// waits for the running worker instead of starting beside it, and a closing window starts
// none.
#include "AppletCounterpart.h"
#include "CardPresence.h"
#include "ClientFixture.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "VirtualCard.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString WorkerStarted = QStringLiteral("Card worker started for ");

// A page whose status functions report "name:code", with the script run at its start.
QByteArray RequestsPage(const QByteArray& script)
{
    return "<html><head>" + ReportScript() +
           "<script>function reporter(name) {"
           "  return function (kind, code) { report(name + ':' + code); }; }"
           "var onFirst = reporter('first'), onSecond = reporter('second'),"
           "    onThird = reporter('third');"
           "function readFor(name) {"
           "  cef.quillarine.readEID(name + '.html', '/applet/' + name,"
           "      'on' + name.charAt(0).toUpperCase() + name.slice(1), 'navigator ' + name, 'd',"
           "      'session=' + name); }" +
           script + "</script></head><body><h1>Readings</h1></body></html>";
}

class ReadingRequests : public ClientTest
{
protected:
    size_t Posts()
    {
        size_t posts = 0;
        for (const RecordedRequest& request : pages.Service().Requests())
            posts += request.Method() == "POST" ? 1 : 0;
        return posts;
    }

    // Checks that no worker writes while another runs: from its first line to its
    // "Cleaning thread", every line of a worker's thread is its own.
    void ExpectOneWorkerAtATime() const
    {
        const QList<ClientLog::Entry> entries = log.Entries();
        QSet<QString> workers;
        for (const ClientLog::Entry& entry : entries) {
            if (entry.message.startsWith(WorkerStarted))
                workers.insert(entry.writer);
        }
        QString running;
        for (const ClientLog::Entry& entry : entries) {
            if (!workers.contains(entry.writer))
                continue;
            if (entry.message.startsWith(WorkerStarted)) {
                EXPECT_EQ(running.toStdString(), "") << "a second worker started\n" << LogText();
                running = entry.writer;
                continue;
            }
            EXPECT_EQ(entry.writer.toStdString(), running.toStdString())
                << "\"" << entry.message.toStdString() << "\" from another worker";
            if (entry.message.startsWith(QStringLiteral("Cleaning")))
                running.clear();
        }
        EXPECT_TRUE(running.isEmpty()) << "a worker still runs";
    }
};

// Three calls in a row: the later ones arrive while the first worker ends. The workers run one
// after the other, the last one with the third call's arguments, and once the transaction
// page has cancelled the reading nothing reaches the service.
TEST_F(ReadingRequests, QuickReadingsRunOneWorkerAtATimeWithTheNewestArguments)
{
    pages.Write("index.html",
                RequestsPage("readFor('first'); readFor('second'); readFor('third');"));
    pages.Write("third.html", "<html><head>" + ReportScript() +
                                  "<script>report('transaction');</script></head></html>");
    StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("third:WAIT_INSERT_CARD"), 60s)) << LogText();
    VirtualCard card(
        std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    card.Insert(0);
    ASSERT_TRUE(WaitForCardPresent(VpcdSlot::ReaderName(0)));
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("transaction"), 30s)) << LogText();
    ASSERT_TRUE(WaitUntil([&] { return log.Contains(QStringLiteral("Cleaning thread")); }, 10s));
    const size_t postsAtCancel = Posts();

    // A worker that outlived the cancel would read the card once more.
    card.Remove();
    ASSERT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
    card.Insert(0);
    ASSERT_TRUE(WaitForCardPresent(VpcdSlot::ReaderName(0)));
    RunEventsFor(5s);
    card.Remove();

    EXPECT_EQ(Posts(), postsAtCancel);
    EXPECT_GT(postsAtCancel, 0u);
    for (const RecordedRequest& request : pages.Service().Requests()) {
        if (request.Method() != "POST")
            continue;
        EXPECT_EQ(request.Target(), "/applet/third");
        EXPECT_EQ(request.Header("User-Agent"), "navigator third");
        EXPECT_EQ(request.Header("Cookie"), "session=third");
    }
    const QStringList started = log.Messages().filter(WorkerStarted);
    EXPECT_EQ(started.value(started.size() - 1), WorkerStarted + QStringLiteral("/applet/third"))
        << LogText();
    ExpectOneWorkerAtATime();
}

// The page keeps asking for readings while the close waits for the worker: none starts, and
// the close does not wait for a card.
TEST_F(ReadingRequests, AClosingWindowStartsNoReadingAndEnds)
{
    pages.Write("index.html", RequestsPage("readFor('first');"
                                           "setInterval(function () { readFor('third'); }, 150);"));
    const X11Session::WindowId window = StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("third:WAIT_INSERT_CARD"), 60s)) << LogText();

    x11.RequestClose(window);
    int exitCode = -1;
    ASSERT_TRUE(WaitForExit(*client, 20000, exitCode)) << LogText();
    EXPECT_EQ(exitCode, 0);
    const QStringList messages = log.Messages();
    const QStringList afterClose =
        messages.mid(messages.lastIndexOf(QStringLiteral("Cancel Reading")) + 1);
    EXPECT_TRUE(afterClose.contains(QStringLiteral("Read eId refused: the window is closing")))
        << LogText();
    EXPECT_TRUE(afterClose.filter(WorkerStarted).isEmpty()) << LogText();
    ExpectOneWorkerAtATime();
}

// The service holds the first reading's hello for a minute; a second reading asked meanwhile
// abandons that request at once, tries it no other way, and the page hears of the second.
TEST_F(ReadingRequests, AReadingAskedWhileTheServiceHoldsTheFirstStartsAtOnce)
{
    AppletAnswer held = AppletAnswers().hello;
    held.faults.delay = 60s;
    pages.Service().SetHelloAnswer("/applet/first", held);
    // The second reading is asked once the test writes go.txt.
    pages.Write("index.html",
                RequestsPage("readFor('first');"
                             "var poll = setInterval(function () {"
                             "  fetch('go.txt').then(function (answer) {"
                             "    if (!answer.ok) return;"
                             "    clearInterval(poll); report('second asked'); readFor('second');"
                             "  }); }, 200);"));
    pages.Write("second.html", "<html><head>" + ReportScript() +
                                   "<script>report('transaction');</script></head></html>");
    VirtualCard card(
        std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    card.Insert(0);
    ASSERT_TRUE(WaitForCardPresent(VpcdSlot::ReaderName(0)));
    StartClient();
    ASSERT_TRUE(WaitUntil([&] { return Posts() == 1; }, 60s)) << LogText();

    pages.Write("go.txt", "go");
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("second asked"), 10s));
    // Well within the held hello's minute; a reading that waited for it would take that.
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("second:WAIT_INSERT_CARD"), 10s)) << LogText();
    EXPECT_FALSE(log.Contains(QStringLiteral("sslInet Failed, trying Curl"))) << LogText();
    size_t firstPosts = 0;
    for (const RecordedRequest& request : pages.Service().Requests())
        firstPosts += request.Method() == "POST" && request.Target() == "/applet/first" ? 1 : 0;
    EXPECT_EQ(firstPosts, 1u) << "the held hello was sent again";
    // The second reads the card to its end.
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("transaction"), 30s)) << LogText();
    ASSERT_TRUE(WaitUntil(
        [&] { return log.Messages().filter(QStringLiteral("Cleaning thread")).size() >= 2; }, 10s));
    ExpectOneWorkerAtATime();
}

} // namespace
