/*
 * Binds the client's tests to one service address and judges its window by pictures. A status text
 * is looked for in a fresh picture at each try, for up to 20 seconds.
 */
#include "ClientFixture.h"

#include "EventWait.h"
#include "StatusBarText.h"

using namespace std::chrono_literals;

const char* const ServiceAddress = "127.0.0.4";

ClientTest::ClientTest()
    : ClientCase(ServiceAddress, QStringLiteral(QUILLARINE_BINARY))
{}

bool ClientTest::WaitForStatusText(X11Session::WindowId window, const QString& text) const
{
    return WaitUntil([&] { return ShowsStatusText(PictureOfWindow(window), text); }, 20s);
}

void ClientTest::KeepPicture(X11Session::WindowId window, const QString& name) const
{
    EXPECT_TRUE(PictureOfWindow(window).save(QStringLiteral(E2E_ARTIFACT_DIR "/") + name));
}
