// The primary client through a real proxy: tinyproxy on 127.0.0.15:80 asking for Basic
// authentication, in front of the service counterpart on 127.0.0.14:443. The proxy account
// comes from the options.ini of the session controller.
#include "AppletClientTest.h"
#include "ClassDebug.h"
#include "ClassQuillarine.h"
#include "EventWait.h"
#include "ProfileFile.h"
#include "ShortMessage.h"
#include "TinyProxy.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sends applet messages through an authenticating proxy and judges the route from two sides: the
// requests or connections the service recorded, and the CONNECT lines in the proxy's log. One
// service and one proxy serve the whole suite, so their counts carry over and the tests compare
// with values read beforehand. Each test writes its login to the options file before it sends; an
// empty login leaves the choice to the https_proxy environment variable.
const QString serviceUrl = QStringLiteral("https://127.0.0.14/applet/proxied");
const QString password = QStringLiteral("pr0xy-s3cret");

class Proxy : public AppletClientTest<TQuillarine>
{
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base one of the same name, so the base set-up runs only because
        // it is called here.
        AppletClientTest::SetUpTestSuite();
        SetInstallationSetting(QStringLiteral("ProxyHost"), QStringLiteral("127.0.0.15"));
        service = std::make_unique<TestService>("127.0.0.14", 443);
        service->SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
        proxy = std::make_unique<TinyProxy>("127.0.0.15", QStringLiteral("kiosk"), password);
    }

    static void TearDownTestSuite()
    {
        // These pointers are static and would otherwise live until the process exits. The proxy
        // goes first, in reverse order of creation, while the service it tunnels to still exists.
        proxy.reset();
        service.reset();
        QFile::remove(TQuillarine::GetOptionsFileName());
    }

    static QString ProxyLog() { return proxy->Log(); }

    // A failed ASSERT leaves only this function: the test is marked as failed, but its body still
    // goes on.
    static void SetOptions(const QString& login, const QString& secret)
    {
        ProfileFile options(TQuillarine::GetOptionsFileName());
        ASSERT_TRUE(
            options.WriteString(QStringLiteral("Quillarine"), QStringLiteral("ProxyLogin"), login));
        ASSERT_TRUE(options.WriteString(QStringLiteral("Quillarine"),
                                        QStringLiteral("ProxyPassword"), secret));
    }

    static inline std::unique_ptr<TestService> service;
    static inline std::unique_ptr<TinyProxy> proxy;
};

TEST_F(Proxy, CarriesTheRequestWhenALoginIsSet)
{
    SetOptions(QStringLiteral("kiosk"), password);
    const std::size_t before = service->Requests().size();
    const qsizetype tunnels = ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443"));
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished());
    EXPECT_EQ(service->Requests().size(), before + 1);
    // Greater, not exactly one more: with Basic authentication a client may be refused first and
    // repeat its CONNECT.
    EXPECT_GT(ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443")), tunnels);
    const QString log = DebugLogText();
    EXPECT_FALSE(log.contains(QStringLiteral("failed"))) << log.toStdString();
}

TEST_F(Proxy, AWrongPasswordIsRefusedByTheProxyAndNeverLogged)
{
    // Neither this value nor the configured password contains the other, so the two log checks
    // below are independent.
    const QString wrong = QStringLiteral("wrong-pr0xy-secret");
    SetOptions(QStringLiteral("kiosk"), wrong);
    const std::size_t before = service->Requests().size();
    EXPECT_FALSE(applet
                     .SendAuthenticationDataMessage(
                         serviceUrl, {"i", "a", "p", "3B", "salt", "", "", "", "", "", "", "", ""})
                     .IsFinished());
    // An unchanged count also rules out a direct connection as a fallback after the proxy's
    // refusal.
    EXPECT_EQ(service->Requests().size(), before);
    const QString log = DebugLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("HTTPSendRequest failed: "))) << log.toStdString();
    EXPECT_FALSE(log.contains(wrong));
    EXPECT_FALSE(log.contains(password));
}

TEST_F(Proxy, WithoutALoginTheSystemsConfigurationApplies)
{
    // The password stays set, so the empty login alone has to switch the configured account off.
    SetOptions(QString(), password);
    const qsizetype tunnels = ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443"));
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished());
    EXPECT_EQ(ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443")), tunnels)
        << "no proxy is configured for this process";

    // The variable holds for the whole process, so it is removed right after the request; EXPECT
    // rather than ASSERT lets a failed send still reach that line.
    qputenv("https_proxy", "http://kiosk:" + password.toLatin1() + "@127.0.0.15:80");
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished());
    qunsetenv("https_proxy");
    EXPECT_GT(ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443")), tunnels);
}

// A connection opened ahead goes the way its request would, through the proxy of the login or
// the system's, and the request then takes it: the service sees one connection, a tunnel.
TEST_F(Proxy, AConnectionOpenedAheadGoesThroughTheSameProxy)
{
    for (const bool login : {true, false}) {
        SetOptions(login ? QStringLiteral("kiosk") : QString(), password);
        if (!login)
            qputenv("https_proxy", "http://kiosk:" + password.toLatin1() + "@127.0.0.15:80");
        const qsizetype tunnels = ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443"));
        const std::size_t accepted = service->ConnectionsAccepted();
        TApplet card(controller, QString());
        card.ConnectAhead(serviceUrl);
        EXPECT_TRUE(
            WaitWithoutEvents([&] { return service->ConnectionsAccepted() == accepted + 1; },
                              std::chrono::seconds(5)))
            << login;
        // The card's reads, during which the handshake ends.
        QThread::msleep(300);
        EXPECT_TRUE(card.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished());
        qunsetenv("https_proxy");
        EXPECT_GT(ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443")), tunnels) << login;
        // With 7 connections accepted before, the early one makes 8 and the request must leave it
        // at 8; 9 would mean that it opened its own.
        EXPECT_EQ(service->ConnectionsAccepted(), accepted + 1) << login;
    }
}

} // namespace
