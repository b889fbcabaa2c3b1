// Whom the fallback client trusts. This executable's folder holds a "curl-ca-bundle.crt" of
// the test PKI's service CA; a second service on 127.0.0.12 shows a certificate of its own
// that only an installation's CaBundle can name.
#include "ClassApplet.h"
#include "CurlLibrary.h"
#include "ExecutablePaths.h"
#include "ShortMessage.h"
#include "TestController.h"
#include "TestInstallation.h"
#include "TestService.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sends the same identity data to two TLS services whose certificates come from different issuers
// and sees which of them the applet accepts. The ports 8443 and 8445 keep the primary client out,
// so the outcome rests on the fallback's trust alone. SetUpTestSuite makes the second certificate
// with openssl before the service that shows it is started.
const QString PkiServiceUrl = QStringLiteral("https://127.0.0.12:8443/applet");
const QString OwnServiceUrl = QStringLiteral("https://127.0.0.12:8445/applet");

class FallbackTrust : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(folder.isValid());
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A self-signed certificate is its own CA, so naming own.pem as CaBundle is enough to
        // vouch for it. The address is a subjectAltName because a client checks an IP address
        // against that entry; -nodes leaves the key without a passphrase.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                       "/CN=Quillarine Other Service", "-addext", "subjectAltName=IP:127.0.0.12",
                       "-keyout", folder.filePath("own.key"), "-out", folder.filePath("own.pem")});
        // Also false when openssl could not be started at all.
        ASSERT_TRUE(openssl.waitForFinished(60000));
        ASSERT_EQ(openssl.exitCode(), 0);
        pkiService = std::make_unique<TestService>("127.0.0.12", 8443);
        ownService = std::make_unique<TestService>("127.0.0.12", 8445, false,
                                                   folder.filePath("own.pem").toStdString(),
                                                   folder.filePath("own.key").toStdString());
    }

    static void TearDownTestSuite()
    {
        pkiService.reset();
        ownService.reset();
    }

    void SetUp() override
    {
        ASSERT_NE(Curl(), nullptr);
        controller.cookie = QStringLiteral("session=trust");
        // With the same finishing answer on both, IsFinished tells whether the request got through
        // and nothing else.
        for (TestService* service : {pkiService.get(), ownService.get()})
            service->SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
    }

    static inline QTemporaryDir folder;
    static inline std::unique_ptr<TestService> pkiService;
    static inline std::unique_ptr<TestService> ownService;
    TestController controller;
    // Built from controller, which must therefore stay declared above it.
    TApplet applet{controller, QString()};
};

TEST_F(FallbackTrust, TheBundleBesideTheExecutableWasFound)
{
    EXPECT_EQ(CurlCaBundlePath(),
              ExecutablePaths::ExecutableFolder() + QStringLiteral("curl-ca-bundle.crt"));
}

TEST_F(FallbackTrust, TrustsTheBundleBesideTheExecutableAndTheInstallationsCaBundleTogether)
{
    struct Case
    {
        const char* name;
        QString caBundle;
        const QString& url;
        bool delivered;
    };
    const QString own = folder.filePath("own.pem");
    // The second row shows that the other service is refused without a CaBundle, the third that a
    // missing CaBundle file does not cost the bundle beside the executable, and the last two that
    // one setting serves both services.
    const Case cases[] = {
        {"bundle alone, its CA", {}, PkiServiceUrl, true},
        {"bundle alone, another CA", {}, OwnServiceUrl, false},
        {"a CaBundle that does not exist", folder.filePath("missing.pem"), PkiServiceUrl, true},
        {"both, the bundle's CA", own, PkiServiceUrl, true},
        {"both, the CaBundle's CA", own, OwnServiceUrl, true},
    };
    for (const Case& c : cases) {
        SetInstallationSetting(QStringLiteral("CaBundle"), c.caBundle);
        const ServiceAnswer answer = applet.SendIdentityDataMessage(c.url, ShortIdentityData);
        EXPECT_EQ(answer.IsFinished(), c.delivered) << c.name;
        EXPECT_EQ(answer.headers.isEmpty(), !c.delivered) << c.name;
    }
    SetInstallationSetting(QStringLiteral("CaBundle"), {});
}

} // namespace
