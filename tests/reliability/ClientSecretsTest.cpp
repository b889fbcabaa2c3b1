// The shipped client authenticating the virtual card with the matrix's 12-digit PIN, typed
// into its PIN dialog on the test display: afterwards no secret shows in its log, status bar
// or page, and a scan of the running process's memory tells where copies of the PIN remain
// (the figures are the test's output and its recorded properties; key events and freed heap
// that Qt and the C library keep are beyond the client's reach, so hits fail nothing).
#include "CardInReader.h"
#include "ClientInstall.h"
#include "ClientLog.h"
#include "DevToolsPage.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "KioskDisplay.h"
#include "PageServer.h"
#include "ProcessMemory.h"
#include "ProductVersion.h"
#include "SecretsCheck.h"
#include "X11Session.h"

#include <QMap>

#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>

using namespace std::chrono_literals;

namespace {

// The kiosk's page is read through the browser's remote debugging, which a kiosk serves only
// where the installation allows it.
const QByteArray DebuggingInTheKiosk = "KioskDeveloperTools=1\r\n";

const char* const Address = "127.0.0.37";
constexpr unsigned short DebuggingPort = 9222;

// The PIN as ASCII and UTF-16, the VERIFY command's PIN block (control byte, the packed digits
// and the filler) and the whole command.
QList<MemoryPattern> PinPatterns(const QString& pin)
{
    QByteArray block(1, static_cast<char>(0x20 + pin.size()));
    block += QByteArray::fromHex(pin.toLatin1());
    block.append(8 - block.size(), char(0xFF));
    return {{QStringLiteral("ASCII"), pin.toLatin1()},
            {QStringLiteral("UTF-16"), Utf16Bytes(pin)},
            {QStringLiteral("PIN block"), block},
            {QStringLiteral("VERIFY command"), QByteArray::fromHex("0020000108") + block}};
}

class ClientSecrets : public testing::Test
{
protected:
    ClientSecrets()
    {
        x11.ResetIdleTime();
        const QByteArray origin = QByteArray("https://") + Address;
        install.WriteIni("[Installation]\r\nDemoAddress=" + origin + "\r\nAllowedOrigins=" +
                         origin + "\r\nCaBundle=" QUILLARINE_PKI_DIR "/server-ca.pem\r\n");
        install.SetEnvironment(
            QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
            QStringLiteral("%1:%2").arg(QLatin1String(Address)).arg(DebuggingPort));
        pages.Service().SetHelloAnswer({.type = std::string(kAuthenticationRequest)});
        pages.Write(QStringLiteral("index.html"),
                    "<html><head>" + ReportScript() +
                        "<script>function onStatus(kind, code) { report(code); }"
                        "cef.quillarine.readEID('done.html', '/applet', 'onStatus', 'navigator', "
                        "'debug', 'session=secrets');</script></head><body>Reading</body></html>");
        pages.Write(QStringLiteral("done.html"), "<html><head>" + ReportScript() +
                                                     "<script>report('done');</script></head>"
                                                     "<body>Done</body></html>");
    }

    // Where the scan found the patterns, counted by form and region, printed and recorded as
    // the test's properties.
    void Report(const char* what, const QList<MemoryHit>& hits)
    {
        QMap<QString, int> counts;
        for (const MemoryHit& hit : hits)
            ++counts[hit.form + QStringLiteral(" in ") + hit.region];
        std::cout << "Copies of " << what << " in the client's memory: " << hits.size() << '\n';
        for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
            std::cout << "  " << count.key().toStdString() << ": " << count.value() << '\n';
            RecordProperty(count.key().toStdString(), count.value());
        }
    }

    PageServer pages{{.address = Address, .port = 443, .pkiDir = QUILLARINE_PKI_DIR}};
    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    X11Session x11;
    CardInReader reader;
};

TEST_F(ClientSecrets, AfterAnAuthenticationThePinShowsNowhereAndItsCopiesAreCounted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "reading another process's memory takes root";
    // The scan must see what a process holds: a live copy in this one is found.
    const QByteArray marker = QByteArrayLiteral("scan-marker-") + QByteArray::number(getpid());
    const std::optional<QList<MemoryHit>> own =
        FindInMemory(getpid(), {{QStringLiteral("marker"), marker}});
    ASSERT_TRUE(own.has_value());
    ASSERT_FALSE(own->isEmpty());

    const QString pin = MatrixSecrets().pin;
    IdentityCardContent content = IdentityCardContent::Sample(QUILLARINE_PKI_DIR);
    content.pin = pin.toStdString();
    reader.Insert(std::make_unique<IdentityCard>(content));
    QProcess& client = install.Start({QStringLiteral("loyalty"), QStringLiteral("demo")});
    const std::optional<X11Session::WindowId> window = x11.WaitForWindow(
        client.processId(), QStringLiteral("Quillarine ") + Product::Version, 30s);
    ASSERT_TRUE(window);
    const std::optional<X11Session::WindowId> prompt =
        x11.WaitForWindow(client.processId(), QStringLiteral("PIN"), 60s);
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(x11.WaitForInputFocus(*prompt, 10s));
    // The card was in the reader from the start, so the prompt opened while the window was
    // still coming to the front: the prompt keeps the keys all the same.
    x11.Type(*prompt, pin);
    x11.PressKey(*prompt, "Return");
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("done"), 60s))
        << pages.Reports().join(QLatin1Char(' ')).toStdString() << '\n'
        << ClientLog(install.BinaryFolder()).Messages().join(QLatin1Char('\n')).toStdString();
    const auto data = pages.Service().LastAuthenticationData();
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->Accepted()) << data->problem;

    DevToolsPage page{Address, DebuggingPort};
    ASSERT_TRUE(page.Attach(pages.Url(QStringLiteral("/done.html")), 30s));
    ExpectNoSecrets({.binaryFolder = install.BinaryFolder(), .window = *window, .page = &page});

    // The page's cookie, which the client keeps for the next reading, shows the scan reads
    // the client's own heap.
    QList<MemoryPattern> patterns = PinPatterns(pin);
    patterns.append({QStringLiteral("cookie"), Utf16Bytes(QStringLiteral("session=secrets"))});
    std::optional<QList<MemoryHit>> hits = FindInMemory(client.processId(), patterns);
    ASSERT_TRUE(hits.has_value()) << "the client's memory could not be read";
    const qsizetype cookies =
        hits->removeIf([](const MemoryHit& hit) { return hit.form == QLatin1String("cookie"); });
    EXPECT_GT(cookies, 0) << "the scan did not see the client's heap";
    Report("the PIN", *hits);
}

// The kiosk's exit passphrase, typed wrong and then right, shows in neither the log nor the
// page; where the wrong one stays in memory once its prompt has gone is reported.
TEST_F(ClientSecrets, TheExitPassphraseShowsNowhere)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "reading another process's memory takes root";
    const QString passphrase = MatrixSecrets().exitPassphrase;
    const QString wrong = passphrase + QStringLiteral("x");
    int exitCode = -1;
    QByteArray digest;
    ASSERT_TRUE(install.Run({QStringLiteral("--hash-passphrase")}, passphrase.toUtf8() + '\n',
                            exitCode, digest));
    const QByteArray origin = QByteArray("https://") + Address;
    install.WriteIni("[Installation]\r\nDemoAddress=" + origin + "\r\nAllowedOrigins=" + origin +
                     "\r\nCaBundle=" QUILLARINE_PKI_DIR "/server-ca.pem\r\nExitPassphrase=" +
                     digest.trimmed() + "\r\n" + DebuggingInTheKiosk);
    QProcess& client = install.Start({QStringLiteral("connect"), QStringLiteral("demo")});
    ASSERT_NE(KioskDisplay::WaitForFullScreen(x11, client.processId()), 0u);

    KioskDisplay::AnswerExitPrompt(x11, client.processId(), wrong);
    ASSERT_TRUE(x11.WaitUntilNoWindow(client.processId(), KioskDisplay::PromptTitle(), 10s));
    DevToolsPage page{Address, DebuggingPort};
    ASSERT_TRUE(page.Attach(pages.Url(QStringLiteral("/")), 30s));
    const TestSecrets typed{.exitPassphrase = wrong};
    ExpectNoSecrets({.binaryFolder = install.BinaryFolder(), .page = &page}, typed);
    const std::optional<QList<MemoryHit>> hits =
        FindInMemory(client.processId(), {{QStringLiteral("ASCII"), wrong.toLatin1()},
                                          {QStringLiteral("UTF-16"), Utf16Bytes(wrong)}});
    ASSERT_TRUE(hits.has_value()) << "the client's memory could not be read";
    Report("a refused exit passphrase", *hits);

    KioskDisplay::AnswerExitPrompt(x11, client.processId(), passphrase);
    ASSERT_TRUE(WaitForExit(client, 30000, exitCode));
    EXPECT_EQ(exitCode, 0);
    ExpectNoSecrets({.binaryFolder = install.BinaryFolder()});
}

} // namespace
