// Without libcurl the fallback client does not exist: a request the primary client cannot
// deliver gets an empty answer at once and the previous answer's headers stay.
#include "ClassApplet.h"
#include "CurlLibrary.h"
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

TEST(WithoutCurl, AFailedRequestKeepsThePreviousHeaders)
{
    StartFreshDebugLog();
    SetInstallationSetting(QStringLiteral("CaBundle"), PkiFile(QStringLiteral("server-ca.pem")));
    TestService service("127.0.0.13", 8443);
    // The service is up and would answer with another type and a body, so an answer that got
    // through would show in both the text and Headers.
    service.SetAnswer(Answer({{"X-AppletProtocol-Type", "IdentificationRequestMessage"}}, "hi"));
    TestController controller;
    TApplet applet;
    applet.Controller = &controller;
    // Filled by hand to stand for an earlier answer. Its type is FinishedMessage, which the data
    // message below depends on.
    applet.Headers = {"HTTP/1.1 200 OK", "X-AppletProtocol-Type=FinishedMessage"};
    const QByteArrayList previous = applet.Headers;

    EXPECT_EQ(applet
                  .SendHelloMessage(QStringLiteral("https://127.0.0.13:8443/applet"), "id",
                                    QStringLiteral("3B"))
                  .text,
              QString());
    EXPECT_EQ(applet.Headers, previous);
    // True although nothing was delivered: the result comes from the type in Headers, which still
    // says FinishedMessage. The empty request list below proves that no request arrived.
    EXPECT_TRUE(applet.SendIdentityDataMessage(QStringLiteral("https://127.0.0.13:8443/applet"),
                                               "i", "a", "p", QStringLiteral("3B")))
        << "the queries still see the previous answer";
    EXPECT_TRUE(service.Requests().empty());
    // The primary client did fail and hand over, so the empty answers above come from the
    // fallback's path.
    EXPECT_TRUE(DebugLogText().contains(QStringLiteral("sslInet Failed, trying Curl\r\n")));

    // Called directly, the fallback answers nothing at once.
    EXPECT_EQ(applet.CurlPost(QStringLiteral("https://127.0.0.13:8443/applet"), "body", "agent",
                              "cookie", {}),
              QByteArray());
    EXPECT_TRUE(applet.ReceiveBuffer.isEmpty());
}

} // namespace
