#include "ClientInstall.h"
#include "ProductVersion.h"
#include "X11Session.h"

#include <QFile>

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

} // namespace
