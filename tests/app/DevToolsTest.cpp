#include "ClientInstall.h"
#include "KioskDisplay.h"
#include "ProductVersion.h"
#include "X11Session.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The developer tools are a window of the main window: closing the main window ends the
// program, tools and instance lock included.
TEST(DevToolsTest, ClosingTheMainWindowEndsTheProgramWithItsDeveloperToolsOpen)
{
    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    X11Session x11;
    QProcess& client = install.Start({"loyalty"});
    const std::optional<X11Session::WindowId> window = x11.WaitForWindow(
        client.processId(), QStringLiteral("Quillarine ") + Product::Version, 20s);
    ASSERT_TRUE(window) << "no main window";
    x11.PressKey(*window, "F4");
    ASSERT_TRUE(
        x11.WaitForWindow(client.processId(), QStringLiteral("Quillarine developer tools"), 20s))
        << "no developer tools";

    x11.RequestClose(*window);
    int exitCode = -1;
    ASSERT_TRUE(WaitForExit(client, 20000, exitCode)) << "the client did not end";
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(QFile::exists(install.RuntimeFolder() + "/QuillarineClient.lock"));
}

// Whether something listens on the address, as Chromium's remote debugging would.
bool Listens(const QString& address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(2000);
}

// In the kiosk, whose keyboard is anyone's, F4 opens nothing and Chromium takes no remote
// debugging, however the environment or the command line ask for it; the installation's
// KioskDeveloperTools allows both.
TEST(DevToolsTest, TheKioskOpensThemOnlyWhereTheInstallationAllows)
{
    const QString address = QStringLiteral("127.0.0.58");
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
        install.WriteIni(allowed ? "[Installation]\r\nKioskDeveloperTools=1\r\n" : "");
        install.SetEnvironment(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
                               address + QStringLiteral(":9222"));
        X11Session x11;
        QProcess& client = install.Start({"connect", "dev", "--remote-debugging-address=" + address,
                                          QStringLiteral("--remote-debugging-port=9223")});
        const X11Session::WindowId kiosk = KioskDisplay::WaitForFullScreen(x11, client.processId());
        ASSERT_NE(kiosk, 0u) << "the kiosk did not go full screen";
        x11.PressKey(kiosk, "F4");
        x11.PressKey(kiosk, "F4");

        EXPECT_EQ(x11.WaitForWindow(client.processId(),
                                    QStringLiteral("Quillarine developer tools"),
                                    allowed ? 20s : 5s)
                      .has_value(),
                  allowed);
        // The environment's port or the argument's, whichever Chromium takes.
        EXPECT_EQ(Listens(address, 9222) || Listens(address, 9223), allowed);
        const QStringList logs = QDir(install.BinaryFolder()).entryList({"*-quillarine.log"});
        ASSERT_EQ(logs.size(), 1);
        const QByteArray log = install.Folder().Read("opt/bin/" + logs.first());
        EXPECT_EQ(log.count("Remote debugging is not allowed in the kiosk"), allowed ? 0 : 1);
        EXPECT_EQ(log.count("The developer tools are not allowed in the kiosk"), allowed ? 0 : 1);
        client.kill();
        client.waitForFinished(10000);
    }
}

} // namespace
