// The demo as a visitor meets it: the real client on the test display against the demo
// service program with the demo's own pages and card controls, and the real PC/SC daemon. The
// test presses the start page's buttons with the browser's mouse events, types the PIN into
// the client's dialog, and reads the transaction page that the client opens.
#include "ClientInstall.h"
#include "DevToolsPage.h"
#include "EventWait.h"
#include "ProductVersion.h"
#include "X11Session.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString ServiceAddress = QStringLiteral("127.0.0.17");
constexpr unsigned short DebuggingPort = 9222;
const QString Pki = QStringLiteral(QUILLARINE_PKI_DIR);

// quillarine-demo-service as scripts/demo runs it, on an address of the test's own.
class DemoServiceProgram
{
public:
    DemoServiceProgram()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QUILLARINE_DEMO_SERVICE),
                        {QStringLiteral("--pki"), Pki, QStringLiteral("--address"), ServiceAddress,
                         QStringLiteral("--pages"), QStringLiteral(QUILLARINE_DEMO_PAGES),
                         QStringLiteral("--card-controls")});
    }
    ~DemoServiceProgram()
    {
        // Its card leaves the reader as it ends.
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    bool WaitUntilServing()
    {
        return WaitUntil(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains("Serving on");
            },
            10s);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

struct Reading
{
    const char* button;
    const char* cardButton;
    bool asksForPin;
    const char* holder;
    const char* detail;
    bool photo;
};

class DemoTest : public testing::Test
{
protected:
    DemoTest()
    {
        // Past five minutes without input the client's reading stops looking for a card.
        x11.ResetIdleTime();
        install.WriteIni("[Installation]\r\nDemoAddress=https://" + ServiceAddress.toUtf8() +
                         "\r\nCaBundle=" + Pki.toUtf8() + "/server-ca.pem\r\n");
        install.SetEnvironment(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
                               ServiceAddress + QLatin1Char(':') + QString::number(DebuggingPort));
    }

    bool ShowsStatusCode(const char* code)
    {
        return page.WaitUntilTrue(
            QStringLiteral("document.getElementById('code').textContent === '%1'").arg(code), 30s);
    }

    std::string ShownText()
    {
        return page.Evaluate(QStringLiteral("location.href + '\\n' + document.body.innerText"))
            .toString()
            .toStdString();
    }

    void TypePin(qint64 client)
    {
        const std::optional<X11Session::WindowId> dialog =
            x11.WaitForWindow(client, QStringLiteral("PIN"), 30s);
        ASSERT_TRUE(dialog) << "no PIN dialog";
        x11.Type(*dialog, QStringLiteral("1234"));
        x11.PressKey(*dialog, "Return");
    }

    DemoServiceProgram service;
    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    X11Session x11;
    DevToolsPage page{ServiceAddress.toStdString(), DebuggingPort};
};

TEST_F(DemoTest, EveryReadingOfTheStartPageShowsTheCardsHolderOnTheTransactionPage)
{
    const Reading readings[] = {
        {"read", "put-identity", false, "Alice Marie Vermeulen", "Korenlei 7, 9000 Gent", true},
        {"authenticate", "put-identity", true, "Alice Marie Vermeulen", "Korenlei 7, 9000 Gent",
         true},
        {"pay", "put-payment", false, "ALICE VERMEULEN", "ending in 7891", false},
    };
    ASSERT_TRUE(service.WaitUntilServing());
    QProcess& client = install.Start({QStringLiteral("loyalty"), QStringLiteral("demo")});
    ASSERT_TRUE(x11.WaitForWindow(client.processId(),
                                  QStringLiteral("Quillarine ") + Product::Version, 30s));
    ASSERT_TRUE(page.Attach(QStringLiteral("https://") + ServiceAddress, 30s));
    ASSERT_TRUE(page.WaitUntilFillingTheScreen(30s)) << ShownText();

    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.button);
        ASSERT_TRUE(page.WaitUntilTrue(
            QStringLiteral("location.pathname === '/' && document.readyState === 'complete'"),
            30s));
        // The card of the reading before is still in, as a visitor leaves it.
        ASSERT_TRUE(page.Click(QStringLiteral("take-out")));
        ASSERT_TRUE(page.WaitUntilTrue(
            QStringLiteral("document.getElementById('card').textContent === 'no card'"), 30s))
            << ShownText();
        ASSERT_TRUE(page.Click(QLatin1String(reading.button)));
        ASSERT_TRUE(ShowsStatusCode("WAIT_INSERT_CARD")) << ShownText();
        ASSERT_TRUE(page.Click(QLatin1String(reading.cardButton)));
        if (reading.asksForPin) {
            ASSERT_NO_FATAL_FAILURE(TypePin(client.processId()));
        }

        // The page is complete once its photo has loaded, or it has none.
        EXPECT_TRUE(page.WaitUntilTrue(
            QStringLiteral("location.pathname === '/transaction.html' &&"
                           " document.getElementById('greeting').textContent === 'Thank you, %1' &&"
                           " document.getElementById('details').textContent.includes('%2') &&"
                           " (document.getElementById('photo').hidden ||"
                           "  document.getElementById('photo').complete)")
                .arg(QLatin1String(reading.holder), QLatin1String(reading.detail)),
            60s))
            << ShownText();
        const QJsonObject photo =
            page.Evaluate(
                    QStringLiteral("(function () {"
                                   "  var photo = document.getElementById('photo');"
                                   "  return {shown: !photo.hidden, width: photo.naturalWidth,"
                                   "          height: photo.naturalHeight};"
                                   "})()"))
                .toObject();
        EXPECT_EQ(photo.value(QStringLiteral("shown")).toBool(), reading.photo);
        if (reading.photo) {
            // The sample card's photo, decoded by the browser.
            EXPECT_EQ(photo.value(QStringLiteral("width")).toInt(), 140);
            EXPECT_EQ(photo.value(QStringLiteral("height")).toInt(), 200);
        }
        ASSERT_TRUE(page.Click(QStringLiteral("back")));
    }
}

} // namespace
