// A kiosk started before its service: it keeps its own notice up and tries again with growing
// pauses, and its start page shows once the service is up.
#include "ClientCase.h"
#include "EventWait.h"
#include "ReconnectNotice.h"
#include "StatusBarText.h"

#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace std::chrono_literals;

namespace {

// An address of this test's own, where nothing listens until the service starts.
const char* const KioskService = "127.0.0.19";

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

class ReconnectTest : public testing::Test
{
protected:
    ReconnectTest()
    {
        x11.ResetIdleTime();
        install.WriteIni(QByteArray("[Installation]\r\nDemoAddress=https://") + KioskService +
                         "\r\nCaBundle=" + Pki.toUtf8() + "/server-ca.pem\r\n");
    }

    bool WaitForLog(const QString& message, std::chrono::milliseconds timeout) const
    {
        return WaitUntil([&] { return log.Contains(message); }, timeout);
    }
    std::string LogText() const { return log.Messages().join(QLatin1Char('\n')).toStdString(); }

    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    ClientLog log{install.BinaryFolder()};
    X11Session x11;
    std::optional<PageServer> service;
};

TEST_F(ReconnectTest, AKioskStartedBeforeItsServiceShowsItsStartPageOnceTheServiceIsUp)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    QProcess& client = install.Start({QStringLiteral("connect"), QStringLiteral("demo")});
    const QString retry =
        QStringLiteral("The page could not be loaded: the start page loads again in ");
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

} // namespace
