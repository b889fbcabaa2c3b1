/*
 * Sets up one test of the real client: a page server, an installed client whose ini file points at
 * that server, and the steps that start the client, insert a card and await results. StartClient
 * must come before KillRenderProcesses, which uses the process it stores. A failed start, card
 * insertion or reading is recorded with EXPECT, so the test goes on after it.
 */
#include "ClientCase.h"

#include "CardPresence.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "ProcessTable.h"
#include "ProductVersion.h"
#include "VirtualCard.h"

#include <QDir>

#include <signal.h>

using namespace std::chrono_literals;

const QString MainTitle = QStringLiteral("Quillarine ") + Product::Version;
const QString Pki = QStringLiteral(QUILLARINE_PKI_DIR);

ServiceConfig Tls(const char* address)
{
    return {.address = address, .port = 443, .pkiDir = Pki.toStdString()};
}

QByteArray ReadingPage(const QByteArray& script)
{
    return "<html><head>" + ReportScript() +
           "<script>function onStatus(kind, code) { report(code); }" + script +
           "</script></head><body><h1>Quillarine demo service</h1></body></html>";
}

QByteArray ReadEidCall(const QByteArray& statusFunction)
{
    return "cef.quillarine.readEID('done.html', '/applet', '" + statusFunction +
           "', 'E2E navigator', 'debug', 'session=e2e');";
}

const QByteArray ReadEid = ReadEidCall("onStatus");

// The members are built in the header's order, and log takes its folder from install, so install
// must stay declared before log.
ClientCase::ClientCase(const char* address, const QString& program)
    : serviceAddress(QLatin1String(address))
    , pages(Tls(address))
    , install(program)
{
    // Past five minutes without input the client's reading stops looking for a card.
    x11.ResetIdleTime();
    WriteIni(QStringLiteral("https://") + serviceAddress, {});
}

void ClientCase::WriteIni(const QString& demoAddress, const QByteArray& more)
{
    // The text in more follows the [Installation] keys, so keys without a section header of their
    // own still belong to that section.
    install.WriteIni("[Installation]\r\nDemoAddress=" + demoAddress.toUtf8() +
                     "\r\nAllowedOrigins=https://" + serviceAddress.toUtf8() +
                     "\r\nCaBundle=" + Pki.toUtf8() + "/server-ca.pem\r\n" + more);
}

X11Session::WindowId ClientCase::StartClient(const QStringList& arguments)
{
    const QString testFolder = QDir::currentPath();
    // The client inherits the current folder of the test process. Start returns after the process
    // has started, so the test's own folder can be restored then.
    QDir::setCurrent(workFolder.Path());
    client = &install.Start(arguments);
    QDir::setCurrent(testFolder);
    const std::optional<X11Session::WindowId> window =
        x11.WaitForWindow(client->processId(), MainTitle, 30s);
    // ASSERT_TRUE cannot be used in a function that returns a value; without a window the caller
    // gets 0.
    EXPECT_TRUE(window) << "no main window";
    return window.value_or(0);
}

bool ClientCase::WaitForLog(const QString& message, std::chrono::milliseconds timeout) const
{
    // The log files are read anew at each poll, and the message must match a whole entry.
    return WaitUntil([&] { return log.Contains(message); }, timeout);
}

bool ClientCase::KillRenderProcesses() const
{
    const std::vector<qint64> renderers = RenderProcesses(client->processId());
    for (const qint64 renderer : renderers)
        ::kill(static_cast<pid_t>(renderer), SIGKILL);
    return !renderers.empty();
}

std::unique_ptr<VirtualCard> ClientCase::InsertIdentityCard() const
{
    auto card = std::make_unique<VirtualCard>(
        std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    card->Insert(0);
    EXPECT_TRUE(WaitForCardPresent(VpcdSlot::ReaderName(0)));
    return card;
}

void ClientCase::ExpectReadingToThePostProcessPage() const
{
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("READING_CARD"), 30s)) << LogText();
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("done"), 30s)) << LogText();
}
