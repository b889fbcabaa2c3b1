// The primary client through a real proxy: tinyproxy on 127.0.0.15:80 asking for Basic
// authentication, in front of the service counterpart on 127.0.0.14:443. The proxy account
// comes from the options.ini of the session controller.
#include "AppletClientTest.h"
#include "ClassDebug.h"
#include "ClassQuillarine.h"
#include "ProfileFile.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString serviceUrl = QStringLiteral("https://127.0.0.14/applet/proxied");
const QString password = QStringLiteral("pr0xy-s3cret");

class Proxy : public AppletClientTest<TQuillarine>
{
protected:
    static void SetUpTestSuite()
    {
        AppletClientTest::SetUpTestSuite();
        SetInstallationSetting(QStringLiteral("ProxyHost"), QStringLiteral("127.0.0.15"));
        service = std::make_unique<TestService>("127.0.0.14", 443);
        service->SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
        StartProxy();
    }

    static void TearDownTestSuite()
    {
        proxy->kill();
        proxy->waitForFinished();
        proxy.reset();
        folder.reset();
        service.reset();
        QFile::remove(TQuillarine::GetOptionsFileName());
    }

    static void StartProxy()
    {
        folder = std::make_unique<QTemporaryDir>();
        const QString configuration = folder->filePath(QStringLiteral("tinyproxy.conf"));
        QFile file(configuration);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Port 80\nListen 127.0.0.15\nTimeout 60\nLogLevel Connect\nMaxClients 20\n"
                   "Allow 127.0.0.0/8\nConnectPort 443\nBasicAuth kiosk " +
                   password.toLatin1() + "\nLogFile \"" + ProxyLogName().toLocal8Bit() + "\"\n");
        file.close();
        proxy = std::make_unique<QProcess>();
        proxy->start(QStringLiteral("tinyproxy"),
                     {QStringLiteral("-d"), QStringLiteral("-c"), configuration});
        ASSERT_TRUE(proxy->waitForStarted());
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.15"), 80);
            if (probe.waitForConnected(100))
                return;
            QThread::msleep(50);
        }
        FAIL() << "tinyproxy does not listen";
    }

    static QString ProxyLogName() { return folder->filePath(QStringLiteral("tinyproxy.log")); }

    static QString ProxyLog()
    {
        QFile file(ProxyLogName());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    static void SetOptions(const QString& login, const QString& secret)
    {
        ProfileFile options(TQuillarine::GetOptionsFileName());
        ASSERT_TRUE(
            options.WriteString(QStringLiteral("Quillarine"), QStringLiteral("ProxyLogin"), login));
        ASSERT_TRUE(options.WriteString(QStringLiteral("Quillarine"),
                                        QStringLiteral("ProxyPassword"), secret));
    }

    static inline std::unique_ptr<TestService> service;
    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline std::unique_ptr<QProcess> proxy;
};

TEST_F(Proxy, CarriesTheRequestWhenALoginIsSet)
{
    SetOptions(QStringLiteral("kiosk"), password);
    const std::size_t before = service->Requests().size();
    const qsizetype tunnels = ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443"));
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, "i", "a", "p", QStringLiteral("3B")));
    EXPECT_EQ(service->Requests().size(), before + 1);
    EXPECT_GT(ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443")), tunnels);
    const QString log = DebugLogText();
    EXPECT_FALSE(log.contains(QStringLiteral("failed"))) << log.toStdString();
}

TEST_F(Proxy, AWrongPasswordIsRefusedByTheProxyAndNeverLogged)
{
    const QString wrong = QStringLiteral("wrong-pr0xy-secret");
    SetOptions(QStringLiteral("kiosk"), wrong);
    const std::size_t before = service->Requests().size();
    EXPECT_FALSE(applet.SendAuthenticationDataMessage(serviceUrl, "i", "a", "p", "3B", "salt", "",
                                                      "", "", "", "", "", "", ""));
    EXPECT_EQ(service->Requests().size(), before);
    const QString log = DebugLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("HTTPSendRequest failed: "))) << log.toStdString();
    EXPECT_FALSE(log.contains(wrong));
    EXPECT_FALSE(log.contains(password));
}

TEST_F(Proxy, WithoutALoginTheSystemsConfigurationApplies)
{
    SetOptions(QString(), password);
    const qsizetype tunnels = ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443"));
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, "i", "a", "p", QStringLiteral("3B")));
    EXPECT_EQ(ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443")), tunnels)
        << "no proxy is configured for this process";

    qputenv("https_proxy", "http://kiosk:" + password.toLatin1() + "@127.0.0.15:80");
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, "i", "a", "p", QStringLiteral("3B")));
    qunsetenv("https_proxy");
    EXPECT_GT(ProxyLog().count(QStringLiteral("CONNECT 127.0.0.14:443")), tunnels);
}

} // namespace
