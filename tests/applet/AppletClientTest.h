#pragma once

#include "ClassApplet.h"
#include "TestController.h"
#include "TestInstallation.h"
#include "TestService.h"

#include <gtest/gtest.h>

#include <vector>

// The applet client of a test against the service counterpart: the installation trusts the
// test CA and lists no allowed origins, each test starts on a fresh debug log, and the client
// asks the controller and sends the user agent.
template <typename ControllerType = TestController>
class AppletClientTest : public testing::Test
{
protected:
    explicit AppletClientTest(const QString& userAgent = QString())
        : applet(controller, userAgent)
    {}

    static void SetUpTestSuite()
    {
        SetInstallationSetting(QStringLiteral("CaBundle"),
                               PkiFile(QStringLiteral("server-ca.pem")));
    }

    void SetUp() override
    {
        // Without a list of origins, a redirection may keep only to the request's own origin.
        SetInstallationSetting(QStringLiteral("AllowedOrigins"), QString());
        StartFreshDebugLog();
    }

    // The last request the service received; fails the test when there is none.
    static RecordedRequest LastRequest(const TestService& service)
    {
        const std::vector<RecordedRequest> requests = service.Requests();
        EXPECT_FALSE(requests.empty());
        return requests.empty() ? RecordedRequest() : requests.back();
    }

    ControllerType controller;
    TApplet applet;
};
