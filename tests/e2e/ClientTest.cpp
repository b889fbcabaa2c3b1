/*
 * Drives the client from outside, with real pages, a virtual card, key presses and a proxy, and
 * judges it by what comes out: page reports, recorded requests, log lines, the status bar, the
 * clipboard and files. The pages, settings and files a case needs are in place before StartClient,
 * since the browser loads the start address at once. A page calls report() to tell the test how
 * far its script has come, and the test waits for that before it goes on. Checks that something is
 * absent follow such a wait, because right after the start they would pass without proving
 * anything.
 */
#include "CardPresence.h"
#include "ClientFixture.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "StatusBarText.h"
#include "VirtualCard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Another service's address.
const char* const ForeignAddress = "127.0.0.5";

TEST_F(ClientTest, APageReadsTheCardAndTheBrowserLandsOnThePostProcessPage)
{
    pages.Write("index.html", ReadingPage(ReadEid));
    // Landing here is seen only through this page's own script: loading it sends the 'done'
    // report.
    pages.Write("done.html", "<html><head>" + ReportScript() +
                                 "<script>report('done');</script></head>"
                                 "<body><h1>Transaction</h1></body></html>");
    const X11Session::WindowId window = StartClient();
    // The card goes in only after this status, so the reading begins with an empty reader and has
    // to notice the insertion.
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("WAIT_INSERT_CARD"), 60s)) << LogText();

    const std::unique_ptr<VirtualCard> card = InsertIdentityCard();
    ExpectReadingToThePostProcessPage();

    const auto identity = pages.Service().LastIdentityData();
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(identity->Accepted()) << identity->problem;
    const IdentityCardContent sample = IdentityCardContent::Sample(QUILLARINE_PKI_DIR);
    const Bytes& identityFile = sample.files.at(IdentityCardContent::IdentityFile);
    EXPECT_EQ(identity->parts.identity, std::string(identityFile.begin(), identityFile.end()));
    for (const RecordedRequest& request : pages.Service().Requests()) {
        // The recorded requests include the browser's own page loads, which are GETs. The header
        // values are those the page passed to readEID, so only the posts are held to them.
        if (request.Method() != "POST")
            continue;
        EXPECT_EQ(request.Header("User-Agent"), "E2E navigator");
        EXPECT_EQ(request.Header("Cookie"), "session=e2e");
    }
    EXPECT_TRUE(WaitForStatusText(window, QStringLiteral("Idle."))) << LogText();
    // A counter-check of the picture comparison: "Idle!" differs from the shown text in its last
    // character alone, so a match that is too lenient fails here.
    EXPECT_FALSE(ShowsStatusText(PictureOfWindow(window), QStringLiteral("Idle!")));
    KeepPicture(window, QStringLiteral("after-reading.png"));

    // Waiting until the reader reports the slot empty keeps this card from being found by the next
    // case that uses slot 0.
    card->Remove();
    EXPECT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
}

TEST_F(ClientTest, AReadingAskedWithFiveArgumentsIsAnErroneousCall)
{
    // The sixth argument, the cookie, is left out. The report stands behind the call in the same
    // script, so it arrives only if the erroneous call throws nothing into the page.
    pages.Write("index.html",
                ReadingPage("cef.quillarine.readEID('done.html', '/applet', 'onStatus', 'n', "
                            "'d'); report('called');"));
    const X11Session::WindowId window = StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("called"), 60s));

    EXPECT_TRUE(WaitForStatusText(
        window, QStringLiteral("Requested to connect to eID service: Erroneous call")));
    // An accepted call logs "Read eId". The status text above shows that the call has been handled
    // by now, so a missing entry means that no reading began.
    EXPECT_TRUE(log.MessagesAfter(QStringLiteral("Starting")).filter("Read eId").isEmpty())
        << LogText();
}

TEST_F(ClientTest, APageOfAnotherOriginIsRefused)
{
    PageServer foreign(Tls(ForeignAddress));
    foreign.Write("foreign.html", ReadingPage(ReadEid + "report('called');"));
    // The start page makes no native call itself; it only moves the window on. The call therefore
    // comes from a page of the foreign origin, in a client whose start address is allowed.
    pages.Write("index.html",
                ReadingPage("location.href = '" + foreign.Url("/foreign.html").toUtf8() + "';"));
    StartClient();
    ASSERT_TRUE(foreign.WaitForReport(QStringLiteral("called"), 60s));

    EXPECT_TRUE(WaitForLog(QStringLiteral("Native call refused: the page origin https://%1:443 "
                                          "is not allowed")
                               .arg(QLatin1String(ForeignAddress))))
        << LogText();
    EXPECT_TRUE(log.Messages().filter("Read eId").isEmpty());
}

TEST_F(ClientTest, AMoveToTheSameAddressWithAHashKeepsTheReadingAndAnotherMoveEndsIt)
{
    // The first status moves the page from ".../" to ".../#", and five seconds later to
    // ".../#moved". The flag 'moved' keeps later status calls from moving it again, since they
    // only report their code.
    pages.Write("index.html", ReadingPage(ReadEidCall("onHashStatus") +
                                          "var moved = false;"
                                          "function onHashStatus(kind, code) {"
                                          "  report(code);"
                                          "  if (moved) return;"
                                          "  moved = true;"
                                          "  location.href = location.href + '#';"
                                          "  report('hashed');"
                                          "  setTimeout(function () {"
                                          "    report('moving'); location.hash = 'moved'; }, 5000);"
                                          "}"));
    const X11Session::WindowId window = StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("hashed"), 60s)) << LogText();

    // Two seconds give a wrong cancel time to reach the log, yet end before the page's five-second
    // timer makes the move that does cancel.
    RunEventsFor(2s);
    const QStringList whileHashed = log.MessagesAfter(QStringLiteral("Read eId"));
    // An empty list would satisfy the next check as well, so the reading's start must be found
    // first.
    EXPECT_FALSE(whileHashed.isEmpty());
    EXPECT_FALSE(whileHashed.contains(QStringLiteral("Cancel Reading"))) << LogText();

    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("moving"), 30s));
    // "Cancel Reading" shows that the stop was asked for, "Cleaning thread" that the worker came
    // to its end; both must follow this reading's start.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const QStringList after = log.MessagesAfter(QStringLiteral("Read eId"));
            return after.contains(QStringLiteral("Cancel Reading")) &&
                   after.contains(QStringLiteral("Cleaning thread"));
        },
        30s))
        << LogText();
    EXPECT_TRUE(WaitForStatusText(window, QStringLiteral("Idle.")));
}

TEST_F(ClientTest, AnAlertIsLoggedAndShowsNoDialog)
{
    // The second alert's line break must not start a line that reads as an entry of ours, and
    // neither line reads as one of ours.
    pages.Write("index.html",
                ReadingPage("alert('E2E alert: the card was refused');"
                            "alert('E2E alert\\n[1 Jan 2026 00:00:00] 1>1 Card accepted');"
                            "report('after alert');"));
    StartClient();

    // alert() holds up the script until it returns, so a dialog waiting for a click would keep
    // this report from arriving.
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("after alert"), 60s));
    const QString alertOf = QStringLiteral("Alert of https://%1:443: ").arg(serviceAddress);
    EXPECT_TRUE(WaitForLog(alertOf + QStringLiteral("E2E alert: the card was refused")))
        << LogText();
    EXPECT_TRUE(
        WaitForLog(alertOf + QStringLiteral("E2E alert\\n[1 Jan 2026 00:00:00] 1>1 Card accepted")))
        << LogText();
}

TEST_F(ClientTest, CopyClipboardPutsTheTextOnTheClipboard)
{
    const QString text = QStringLiteral("E2E card number 6799 9912 3456 7891");
    pages.Write("index.html", ReadingPage("cef.quillarine.copyClipboard('" + text.toUtf8() +
                                          "'); report('copied');"));
    StartClient();
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("copied"), 60s));

    // The text crosses from the client's process to this one through the display, so it may arrive
    // some time after the page's report.
    EXPECT_TRUE(WaitUntil([&] { return QGuiApplication::clipboard()->text() == text; }, 20s))
        << QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(ClientTest, ADownloadReplacesTheFileChosenInTheSaveDialog)
{
    // The twelve characters of the prefix replace twelve 'q', so the size stays 2500 bytes and a
    // shifted or cut start is noticed.
    QByteArray content(2500, 'q');
    content.replace(0, 12, "E2E payload ");
    pages.Write("statement.bin", content);
    pages.Write("index.html", ReadingPage("location.href = 'statement.bin';"));
    // The old file is longer than the download on purpose: writing over it without truncating
    // would leave 3500 old bytes at the end, and the comparison would fail.
    workFolder.Write("statement.bin", QByteArray(6000, 'o'));
    const X11Session::WindowId window = StartClient();

    const std::optional<X11Session::WindowId> dialog =
        x11.WaitForWindow(client->processId(), QStringLiteral("Save As"), 60s);
    ASSERT_TRUE(dialog) << "no save dialog";
    x11.PressKey(*dialog, "Return");

    EXPECT_TRUE(WaitUntil([&] { return workFolder.Read("statement.bin") == content; }, 30s));
    // A single file left means that the download neither took a second name beside the old file
    // nor left a partial one.
    EXPECT_EQ(QDir(workFolder.Path()).entryList(QDir::Files),
              QStringList(QStringLiteral("statement.bin")));
    EXPECT_TRUE(WaitForStatusText(window, QStringLiteral("Download complete")));
}

TEST_F(ClientTest, AnUnreachableStartAddressIsALoadError)
{
    WriteIni(QStringLiteral("https://127.0.0.6"), {});
    StartClient();

    // The log shows the address as the browser normalises it, with a closing slash that the
    // setting lacks.
    EXPECT_TRUE(WaitForLog(QStringLiteral(
        "ChromiumLoadError https://127.0.0.6/ => -102: net::ERR_CONNECTION_REFUSED")))
        << LogText();
}

// A real proxy that asks for the account of "options.ini". The browser sends loopback
// addresses past any proxy, so the start address names a host that only the proxy would
// look up: its log shows that the browser's request came through, and with the account.
TEST_F(ClientTest, TheProxySettingSendsTheBrowsersTrafficThroughTheProxyHost)
{
    const QString proxyLog = workFolder.Path("proxy.log");
    // The address and port must be those the client uses for ProxyHost, and the BasicAuth account
    // must match the one written to options.ini below.
    workFolder.Write("proxy.conf", "Port 80\nListen 127.0.0.8\nTimeout 30\nLogLevel Info\n"
                                   "LogFile \"" +
                                       proxyLog.toUtf8() +
                                       "\"\n"
                                       "BasicAuth kiosk-login s3cret-pass\n");
    QProcess proxy;
    proxy.setProcessChannelMode(QProcess::ForwardedChannels);
    // With -d tinyproxy stays in the foreground, so this QProcess is the proxy itself and
    // terminate() reaches it.
    proxy.start(QStringLiteral("tinyproxy"), {"-d", "-c", workFolder.Path("proxy.conf")});
    ASSERT_TRUE(proxy.waitForStarted(10000));
    // An ini key belongs to the section above it, so ProxyHost has to come before the [Quillarine]
    // header and proxy=yes after it.
    WriteIni(QStringLiteral("https://demo.quillarine.example"),
             "ProxyHost=127.0.0.8\r\n[Quillarine]\r\nproxy=yes\r\n");
    install.Folder().Write(
        "opt/options.ini",
        "[Quillarine]\r\nProxyLogin=kiosk-login\r\nProxyPassword=s3cret-pass\r\n");
    StartClient();

    EXPECT_TRUE(WaitUntil(
        [&] {
            // Opened anew on each try, because the proxy keeps writing; a log that does not exist
            // yet counts as not there and is tried again.
            QFile file(proxyLog);
            return file.open(QIODevice::ReadOnly) &&
                   file.readAll().contains(
                       "opensock: opening connection to demo.quillarine.example:443");
        },
        60s));
    EXPECT_TRUE(WaitForLog(QStringLiteral("Auth Credentials => kiosk-login"))) << LogText();
    EXPECT_TRUE(log.Contains(QStringLiteral("Auth Credentials => 127.0.0.8 / Tinyproxy /")))
        << LogText();
    // The lines above prove that the account was used and logged, so this shows that the password
    // was kept out of the entry.
    EXPECT_TRUE(log.Messages().filter(QStringLiteral("s3cret-pass")).isEmpty());
    proxy.terminate();
    // Waiting lets the proxy give up its port and close its log before the case's folder goes.
    proxy.waitForFinished(10000);
}

} // namespace
