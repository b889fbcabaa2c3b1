// Without libcurl the fallback client does not exist: a request the primary client cannot
// deliver gets an empty answer at once and the previous answer's headers stay.
#include "ClassApplet.h"
#include "CodePage.h"
#include "CurlLibrary.h"
#include "CurlPost.h"
#include "ShortMessage.h"
#include "TestController.h"
#include "TestInstallation.h"
#include "TestService.h"

#include <gtest/gtest.h>

namespace {

TEST(WithoutCurl, LoadingWasLoggedAndNothingIsLoaded)
{
    // Curl() is called before the log is read, so the attempt to load the library has been made by
    // then.
    EXPECT_EQ(Curl(), nullptr);
    EXPECT_EQ(CurlCaBundlePath(), QString());
    EXPECT_TRUE(
        DebugLogText().contains(QStringLiteral("LoadCurl => Unable to load Curl Library\r\n")));
}

// The primary client posts to port 443 alone: an address with another port defeats it.
TEST(WithoutCurl, AFailedRequestKeepsThePreviousHeaders)
{
    StartFreshDebugLog();
    SetInstallationSetting(QStringLiteral("CaBundle"), PkiFile(QStringLiteral("server-ca.pem")));
    TestService answering("127.0.0.13", 443);
    answering.SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
    TestService service("127.0.0.13", 8443);
    service.SetAnswer(Answer({{"X-AppletProtocol-Type", "IdentificationRequestMessage"}}, "hi"));
    const QString unreachable = QStringLiteral("https://127.0.0.13:8443/applet");
    const HelloMessage hello{"id", QStringLiteral("3B")};
    TestController controller;
    TApplet applet(controller, QString());
    const QByteArrayList previous =
        applet.SendHelloMessage(QStringLiteral("https://127.0.0.13/applet"), hello).headers;
    ASSERT_TRUE(previous.contains("X-AppletProtocol-Type=FinishedMessage"));

    const ServiceAnswer answer = applet.SendHelloMessage(unreachable, hello);
    EXPECT_EQ(FromAnsi(answer.body), QString());
    EXPECT_EQ(answer.headers, previous);
    EXPECT_TRUE(applet.SendIdentityDataMessage(unreachable, ShortIdentityData).IsFinished())
        << "the queries still see the previous answer";
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_TRUE(DebugLogText().contains(QStringLiteral("sslInet Failed, trying Curl\r\n")));

    // Called directly, the fallback answers nothing at once.
    EXPECT_FALSE(CurlPost({unreachable, "body", {}, "agent", "cookie"}).has_value());
}

} // namespace
