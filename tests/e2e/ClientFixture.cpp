#include "ClientFixture.h"

#include "CardPresence.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "ProductVersion.h"
#include "StatusBarText.h"
#include "VirtualCard.h"

#include <QDir>

using namespace std::chrono_literals;

const QString MainTitle = QStringLiteral("Quillarine ") + Product::Version;
const QString Pki = QStringLiteral(QUILLARINE_PKI_DIR);
const char* const ServiceAddress = "127.0.0.4";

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

ClientTest::ClientTest()
{
    // Past five minutes without input the client's reading stops looking for a card.
    x11.ResetIdleTime();
    WriteIni(QStringLiteral("https://%1").arg(QLatin1String(ServiceAddress)), {});
}

void ClientTest::WriteIni(const QString& demoAddress, const QByteArray& more)
{
    install.WriteIni("[Installation]\r\nDemoAddress=" + demoAddress.toUtf8() +
                     "\r\nAllowedOrigins=https://" + ServiceAddress +
                     "\r\nCaBundle=" + Pki.toUtf8() + "/server-ca.pem\r\n" + more);
}

X11Session::WindowId ClientTest::StartClient(const QStringList& arguments)
{
    const QString testFolder = QDir::currentPath();
    QDir::setCurrent(workFolder.Path());
    client = &install.Start(arguments);
    QDir::setCurrent(testFolder);
    const std::optional<X11Session::WindowId> window =
        x11.WaitForWindow(client->processId(), MainTitle, 30s);
    EXPECT_TRUE(window) << "no main window";
    return window.value_or(0);
}

bool ClientTest::WaitForLog(const QString& message, std::chrono::milliseconds timeout) const
{
    return WaitUntil([&] { return log.Contains(message); }, timeout);
}

bool ClientTest::WaitForStatusText(X11Session::WindowId window, const QString& text) const
{
    return WaitUntil([&] { return ShowsStatusText(PictureOfWindow(window), text); }, 20s);
}

void ClientTest::KeepPicture(X11Session::WindowId window, const QString& name) const
{
    EXPECT_TRUE(PictureOfWindow(window).save(QStringLiteral(E2E_ARTIFACT_DIR "/") + name));
}

std::unique_ptr<VirtualCard> ClientTest::InsertIdentityCard() const
{
    auto card = std::make_unique<VirtualCard>(
        std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    card->Insert(0);
    EXPECT_TRUE(WaitForCardPresent(VpcdSlot::ReaderName(0)));
    return card;
}

void ClientTest::ExpectReadingToThePostProcessPage() const
{
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("READING_CARD"), 30s)) << LogText();
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("done"), 30s)) << LogText();
}
