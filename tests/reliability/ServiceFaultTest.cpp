// The service and the network misbehaving under quillarine-read: each fault is met by the
// shipped program reading the sample identity card, which must end within the time-outs of its
// two HTTP clients (60 s each), deliver the card data whole or not at all, say in its debug
// log what went wrong, keep the proxy's password out of the log, the status bar and the page,
// and read the next card once the service is well again.
//
// The tool reaches the service through a real proxy that asks for the account of its
// options.ini, as a kiosk behind one does; its fallback goes straight to the service.
#include "CardInReader.h"
#include "ClientLog.h"
#include "DemoService.h"
#include "IdentityCard.h"
#include "QtPrinters.h"
#include "ReadToolRun.h"
#include "SecretsCheck.h"
#include "SelfSignedCertificate.h"
#include "TestFolder.h"
#include "TinyProxy.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const char* const ProxyAddress = "127.0.0.40";
const char* const DownAddress = "127.0.0.41";
const char* const ServiceAddress = "127.0.0.42";
const char* const UntrustedAddress = "127.0.0.43";

const QString& ProxyLogin = MatrixSecrets().proxyLogin;
const QString& ProxyPassword = MatrixSecrets().proxyPassword;

const QString Pki = QStringLiteral(QUILLARINE_PKI_DIR);

// Longer than the tool may take for one card when both of its clients wait their whole time.
constexpr auto ReadingBound = 140s;

// quillarine-read as a technician installs it behind the proxy: the program in bin/ with its
// ini file and debug log, and options.ini in the folder above.
class ProxiedReadTool
{
public:
    ProxiedReadTool()
    {
        folder.Write(QStringLiteral("bin/quillarine-read.ini"),
                     "[Installation]\r\nCaBundle=" + Pki.toUtf8() +
                         "/server-ca.pem\r\nProxyHost=" + ProxyAddress + "\r\n");
        SetProxyPassword(ProxyPassword);
    }

    void SetProxyPassword(const QString& password) const
    {
        folder.Write(QStringLiteral("options.ini"),
                     "[Quillarine]\r\nProxyLogin=" + ProxyLogin.toUtf8() +
                         "\r\nProxyPassword=" + password.toUtf8() + "\r\n");
    }

    ToolRun Read(const QString& service, int timeoutSeconds = 0) const
    {
        QStringList arguments{QStringLiteral("--service"), service};
        if (timeoutSeconds > 0)
            arguments << QStringLiteral("--timeout") << QString::number(timeoutSeconds);
        return RunningTool(program, arguments).Finish(ReadingBound + 10s);
    }

    QString LogText() const { return log.Messages().join(QLatin1Char('\n')); }
    QString BinaryFolder() const { return folder.Path(QStringLiteral("bin")); }

private:
    TestFolder folder;
    QString program = folder.InstallProgram(QStringLiteral(QUILLARINE_READ), QStringLiteral("bin"));
    ClientLog log{BinaryFolder()};
};

class ServiceFault : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        proxy = std::make_unique<TinyProxy>(ProxyAddress, ProxyLogin, ProxyPassword);
        service = std::make_unique<DemoService>(
            ServiceConfig{.address = ServiceAddress, .port = 443, .pkiDir = Pki.toStdString()});
        service->Start();
    }

    static void TearDownTestSuite()
    {
        service.reset();
        proxy.reset();
    }

    void SetUp() override
    {
        HealService();
        card.Insert(
            std::make_unique<IdentityCard>(IdentityCardContent::Sample(QUILLARINE_PKI_DIR)));
    }

    // After every case: neither what the tool showed and logged nor what reached the service
    // holds a secret, and the next reading, with the service well again, goes through.
    void TearDown() override
    {
        ExpectNoSecretsLeft(MatrixSecrets());
        HealService();
        tool.SetProxyPassword(ProxyPassword);
        const ToolRun next = tool.Read(Url("/applet"), 60);
        EXPECT_EQ(next.exitCode, 0) << Text(next);
        ExpectDeliveredWhole();
    }

    static void HealService()
    {
        service->SetHelloAnswer(AppletAnswers().hello);
        service->SetFinishedAnswer(AppletAnswers().finished);
        service->ClearRequests();
    }

    static QString Url(const char* path) { return QString::fromStdString(service->Url(path)); }

    static std::string Text(const ToolRun& run)
    {
        return run.lines.join(QLatin1Char('\n')).toStdString();
    }

    // A run that ended within the bound, showed no secret and logged the line.
    ToolRun ReadWithin(const QString& serviceUrl, const QString& logLine, int timeoutSeconds = 0)
    {
        QElapsedTimer clock;
        clock.start();
        const ToolRun run = tool.Read(serviceUrl, timeoutSeconds);
        EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(ReadingBound).count());
        // The progress lines are the status bar's texts, the script lines what reaches the page.
        output = run.lines.join(QLatin1Char('\n')).toUtf8();
        EXPECT_TRUE(tool.LogText().contains(logLine))
            << "no \"" << logLine.toStdString() << "\" in\n"
            << tool.LogText().toStdString();
        return run;
    }

    // The card data did not reach the service, and the tool said it could not deliver it.
    void ExpectNotDelivered(const ToolRun& run) const
    {
        EXPECT_EQ(run.exitCode, 1) << Text(run);
        EXPECT_TRUE(run.lines.contains(QStringLiteral("progress Failed negociating with Quillarine "
                                                      "Server")))
            << Text(run);
        EXPECT_TRUE(IdentityDataReceived().empty());
    }

    // The card's data reached the service since it was last healed, and each copy of it that
    // came is the same, accepted whole.
    static void ExpectDeliveredWhole()
    {
        const std::vector<std::string> received = IdentityDataReceived();
        ASSERT_FALSE(received.empty()) << "the card data did not reach the service";
        EXPECT_EQ(std::count(received.begin(), received.end(), received.front()),
                  static_cast<std::ptrdiff_t>(received.size()));
        const auto data = service->LastIdentityData();
        ASSERT_TRUE(data.has_value());
        EXPECT_TRUE(data->Accepted()) << data->problem;
    }

    // The bodies of the identity data messages that the service received, in order.
    static std::vector<std::string> IdentityDataReceived()
    {
        std::vector<std::string> bodies;
        for (const RecordedRequest& request : service->Requests()) {
            if (request.Header("X_APPLETPROTOCOL_TYPE") == "IdentityDataMessage")
                bodies.push_back(request.body);
        }
        return bodies;
    }

    void ExpectNoSecretsLeft(const TestSecrets& secrets) const
    {
        ExpectNoSecrets({.binaryFolder = tool.BinaryFolder(), .output = output}, secrets);
        const SecretsCheck check(secrets);
        for (const RecordedRequest& request : service->Requests()) {
            EXPECT_EQ(check.InText(QStringLiteral("a request to the service"),
                                   QByteArray::fromStdString(request.Head() + request.body)),
                      QStringList{});
        }
    }

    static inline std::unique_ptr<TinyProxy> proxy;
    static inline std::unique_ptr<DemoService> service;
    ProxiedReadTool tool;
    CardInReader card;
    // What the case's reading printed.
    QByteArray output;
};

// A hello answer that the service gets wrong, and what the tool makes of it.
struct AnswerFault
{
    const char* name;
    AppletAnswer hello;
    // The reading goes through, the fault being one the protocol can live with.
    bool read;
    QString logLine;
};

AppletAnswer Identification(AnswerFaults faults)
{
    return {.type = std::string(kIdentificationRequest),
            .flags = AppletAnswers().hello.flags,
            .faults = faults};
}

class ServiceAnswerFault : public ServiceFault, public testing::WithParamInterface<AnswerFault>
{
};

TEST_P(ServiceAnswerFault, EndsInTimeAndDeliversWholeOrNothing)
{
    service->SetHelloAnswer(GetParam().hello);
    const ToolRun run = ReadWithin(Url("/applet"), GetParam().logLine);
    if (GetParam().read) {
        EXPECT_EQ(run.exitCode, 0) << Text(run);
        ExpectDeliveredWhole();
    } else {
        ExpectNotDelivered(run);
    }
}

const QString Closed = QStringLiteral("HTTPSendRequest failed: Connection closed");
const QString GivenUp = QStringLiteral("HTTPSendRequest failed: Operation canceled");
const QString ProxyFailed =
    QStringLiteral("HTTPSendRequest failed: Error communicating with HTTP proxy");
const QString Identified = QStringLiteral("Status = Mode is Identification");

INSTANTIATE_TEST_SUITE_P(
    , ServiceAnswerFault,
    testing::Values(
        AnswerFault{"ClosesTheConnectionUnanswered", Identification({.closeUnanswered = true}),
                    false, Closed},
        AnswerFault{"Answers500",
                    {.status = 500},
                    false,
                    QStringLiteral("Headers = HTTP/1.1 500 Internal Server Error")},
        AnswerFault{"SendsAGarbageHeaderBlock", Identification({.garbageHead = true}), false,
                    Closed},
        AnswerFault{"SendsAnEndlessHeaderBlock", Identification({.endlessHead = true}), false,
                    GivenUp},
        AnswerFault{"SendsAFiftyMegabyteBody", Identification({.bodySize = 50u << 20}), true,
                    Identified},
        AnswerFault{"SendsABodyWithAZeroByte", Identification({.zeroByteAt = 0}), true, Identified},
        AnswerFault{"CutsTheConnectionMidBody",
                    Identification({.bodySize = 8192, .cutBodyAt = 1000}), true, Identified}),
    [](const testing::TestParamInfo<AnswerFault>& info) { return info.param.name; });

// The client's first client gives up after 60 s, its fallback after 60 s more: an answer
// that comes after 70 s reaches neither.
TEST_F(ServiceFault, AnAnswerAfterSeventySecondsIsGivenUp)
{
    service->SetHelloAnswer(Identification({.delay = 70s}));
    const ToolRun run = ReadWithin(Url("/applet"), GivenUp);
    ExpectNotDelivered(run);
}

// The card data reached the service, but its confirmation never came back: the data is kept
// whole there (the fallback sends it once more, whole again), and the tool opens no
// transaction page and goes on waiting for a card until its time-out.
TEST_F(ServiceFault, AConfirmationCutOffLeavesTheDataWholeAtTheService)
{
    AppletAnswer finished = AppletAnswers().finished;
    finished.faults.closeUnanswered = true;
    service->SetFinishedAnswer(finished);
    const ToolRun run = ReadWithin(Url("/applet"), Closed, 15);

    EXPECT_EQ(run.exitCode, 124) << Text(run);
    EXPECT_FALSE(run.lines.filter(QStringLiteral("navigate ")).size()) << Text(run);
    ExpectDeliveredWhole();
}

TEST_F(ServiceFault, AServiceThatIsDownGetsNothing)
{
    const ToolRun run =
        ReadWithin(QStringLiteral("https://%1/applet").arg(DownAddress), ProxyFailed);
    ExpectNotDelivered(run);
}

// A proxy that refuses the account: the first client is refused, and the fallback, sent to
// the same proxy by its environment with the same wrong account, too.
TEST_F(ServiceFault, AProxyRefusingTheAccountLetsNothingThrough)
{
    const QString wrong = QStringLiteral("Wrong-Pr0xy-Pass-8830");
    tool.SetProxyPassword(wrong);
    qputenv("https_proxy", QStringLiteral("http://%1:%2@%3:80")
                               .arg(ProxyLogin, wrong, QLatin1String(ProxyAddress))
                               .toLatin1());
    const ToolRun run = ReadWithin(Url("/applet"), ProxyFailed);
    qunsetenv("https_proxy");

    ExpectNotDelivered(run);
    EXPECT_TRUE(service->Requests().empty());
    ExpectNoSecretsLeft({.proxyLogin = ProxyLogin, .proxyPassword = wrong});
}

// Servers whose certificate the client must not trust get no request from either client.
struct Certificate
{
    const char* name;
    // The certificate and key files; empty for a self-signed one made for the case.
    QString certificate;
    QString key;
    // What the first client logs of it.
    QString logLine;
};

class UntrustedService : public ServiceFault, public testing::WithParamInterface<Certificate>
{
};

TEST_P(UntrustedService, GetsNothing)
{
    const SelfSignedCertificate selfSigned{QLatin1String(UntrustedAddress)};
    const bool made = GetParam().certificate.isEmpty();
    DemoService untrusted(ServiceConfig{
        .address = UntrustedAddress,
        .certificateFile =
            (made ? selfSigned.CertificateFile() : GetParam().certificate).toStdString(),
        .keyFile = (made ? selfSigned.KeyFile() : GetParam().key).toStdString()});
    untrusted.Start();

    const ToolRun run =
        ReadWithin(QString::fromStdString(untrusted.Url("/applet")), GetParam().logLine);
    ExpectNotDelivered(run);
    EXPECT_TRUE(untrusted.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    , UntrustedService,
    testing::Values(Certificate{"SelfSigned",
                                {},
                                {},
                                QStringLiteral("HTTPSendRequest failed: SSL handshake failed: The "
                                               "certificate is self-signed, and untrusted")},
                    Certificate{"Expired", Pki + QStringLiteral("/server-expired.pem"),
                                Pki + QStringLiteral("/server.key"),
                                QStringLiteral("The certificate has expired")},
                    Certificate{"ForAnotherHost", Pki + QStringLiteral("/server-other-host.pem"),
                                Pki + QStringLiteral("/server.key"),
                                QStringLiteral("HTTPSendRequest failed: SSL handshake failed: The "
                                               "host name did not match any of the valid hosts for "
                                               "this certificate")}),
    [](const testing::TestParamInfo<Certificate>& info) { return info.param.name; });

} // namespace
