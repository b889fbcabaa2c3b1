// The fallback client against the service counterpart on 127.0.0.12: a service address whose
// port is not 443 defeats the primary client, which always goes to port 443, so the request
// goes out through libcurl to the address's own scheme and port.
#include "AppletClientTest.h"
#include "CodePage.h"
#include "CurlLibrary.h"
#include "MessageCases.h"
#include "RedirectionCases.h"
#include "ShortMessage.h"
#include "TestLocales.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>

namespace {

// Sends applet messages to ports 8443 and 8080 and compares what the services recorded, and what
// the applet read from their answers, with the expected text. The TLS and the plain service are
// static and shared by the suite, so their request records outlive a test and the last answer set
// stays in force. That is why SetUp gives the TLS service a default answer and why counts are
// taken before a send and compared after it. The plain service has no default, so a test that
// posts to it sets its answer first.
const QString serviceUrl = QStringLiteral("https://127.0.0.12:8443/applet/eid?step=2");

class FallbackClient : public AppletClientTest<>
{
protected:
    FallbackClient()
        : AppletClientTest(QStringLiteral("Fallback Agent"))
    {}

    static void SetUpTestSuite()
    {
        // GoogleTest calls the most derived SetUpTestSuite alone, so the base's shared set-up runs
        // only because of this call.
        AppletClientTest::SetUpTestSuite();
        tls = std::make_unique<TestService>("127.0.0.12", 8443);
        plain = std::make_unique<TestService>("127.0.0.12", 8080, true);
    }

    static void TearDownTestSuite()
    {
        tls.reset();
        plain.reset();
    }

    void SetUp() override
    {
        AppletClientTest::SetUp();
        // A fatal failure in SetUp skips the test body, so a missing libcurl shows as this one
        // failure and not as many misleading ones.
        ASSERT_NE(Curl(), nullptr);
        controller.cookie = QStringLiteral("\tsession=xyz \n");
        tls->SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
    }

    static inline std::unique_ptr<TestService> tls;
    static inline std::unique_ptr<TestService> plain;
};

TEST_F(FallbackClient, TakesOverWhenThePrimaryClientFails)
{
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished());
    EXPECT_EQ(LastRequest(*tls).requestLine, "POST /applet/eid?step=2 HTTP/1.1");
    const QString log = DebugLogText();
    // The primary client logs the host with its port still attached as an invalid name; together
    // with the next check this shows that it was tried first and then gave way.
    EXPECT_TRUE(log.contains(
        QStringLiteral("InternetConnect failed: Invalid server name 127.0.0.12:8443 00000003\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("sslInet Failed, trying Curl\r\n")));
}

TEST_F(FallbackClient, SendsTheProtocolLinesAsItsOnlyExtraHeaderLines)
{
    for (const MessageCase& message : FallbackCapableMessages()) {
        message.send(applet, serviceUrl);
        const RecordedRequest request = LastRequest(*tls);
        // Its content type replaces libcurl's form type, after the protocol's lines.
        std::vector<std::string> expected = message.protocolLines;
        expected.push_back("Content-Type: application/octet-stream");
        const std::vector<std::string> lines = HeaderLines(request);
        // FindRun gives the index of the run's first line or -1, so 0 or more means that the lines
        // came together and in order. Lines of libcurl's own may stand before or after them.
        EXPECT_GE(FindRun(lines, expected), 0) << message.name;
        // The run would also be found if libcurl's form type were sent as a second line, so the
        // lines are counted too.
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [](const std::string& line) { return line.starts_with("Content-Type:"); }),
                  1)
            << message.name;
        EXPECT_EQ(request.Header("Cookie"), "session=xyz") << message.name;
        EXPECT_EQ(request.Header("User-Agent"), "Fallback Agent") << message.name;
        for (const char* fixed : {"Accept-Language", "Accept-Charset", "Keep-Alive"})
            EXPECT_EQ(request.Header(fixed), std::nullopt) << message.name << " " << fixed;
        EXPECT_EQ(request.body, message.body) << message.name;
    }
}

// libcurl gets the address that the origin policy checked, in its ASCII form: given the raw
// text, it would read the host's bytes in the locale's code set and look up another name (here
// one that no one answers for).
TEST_F(FallbackClient, SendsToTheCheckedAddressWhateverTheLocale)
{
    const TestLocales locales{{"fr_BE", "ISO-8859-1"}};
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_TRUE(std::setlocale(LC_CTYPE, "fr_BE.ISO-8859-1")) << "localedef made no locale";
    const char16_t* const hosts[] = {u"127.0.0.\u00AD12", u"0x7f00000c"};
    for (const char16_t* host : hosts) {
        const QString url =
            QStringLiteral("https://") + QString::fromUtf16(host) + QStringLiteral(":8443/applet");
        const std::size_t before = tls->Requests().size();
        applet.SendHelloMessage(url, {"id", QStringLiteral("3B")});
        // Fatal, because without a new request LastRequest would show the one before and the Host
        // check could pass on stale data.
        ASSERT_EQ(tls->Requests().size(), before + 1) << url.toStdString();
        EXPECT_EQ(LastRequest(*tls).Header("Host"), "127.0.0.12:8443") << url.toStdString();
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST_F(FallbackClient, FollowsThePlainSchemeAndItsPort)
{
    plain->SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
    EXPECT_TRUE(applet
                    .SendIdentityDataMessage(QStringLiteral("http://127.0.0.12:8080/plain"),
                                             ShortIdentityData)
                    .IsFinished());
    EXPECT_EQ(LastRequest(*plain).requestLine, "POST /plain HTTP/1.1");
}

TEST_F(FallbackClient, LineBreaksInsideValuesCannotAddHeaderLines)
{
    controller.cookie = QStringLiteral("a=1\r\nX-Injected: cookie");
    TApplet injecting(controller, QStringLiteral("Agent\r\nX-Injected: agent"));
    injecting.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B\nX-Injected: atr")});
    const RecordedRequest request = LastRequest(*tls);
    // The carriage returns and line feeds are taken out and the rest is kept: "a=1\r\nX-Injected:
    // cookie" goes out as the single value "a=1X-Injected: cookie".
    EXPECT_EQ(request.Header("X-Injected"), std::nullopt);
    EXPECT_EQ(request.Header("Cookie"), "a=1X-Injected: cookie");
    EXPECT_EQ(request.Header("User-Agent"), "AgentX-Injected: agent");
    EXPECT_EQ(request.Header("X_APPLETPROTOCOL_CARDATR"), "3BX-Injected: atr");
}

TEST_F(FallbackClient, ReplacesOnlyTheFirstColonBlankAndTheFirstOfARepeatedHeaderCounts)
{
    // The type comes twice in different case and the first must win. The body starts and ends with
    // blanks and line breaks, which are trimmed, while the bare \n between its two lines becomes
    // \r\n.
    tls->SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"},
                           {"X-Note", "a: b: c"},
                           {"x-appletprotocol-type", "IdentificationRequestMessage"},
                           {"X-AppletProtocol-RemoveCard", "true"},
                           {"X-AppletProtocol-IncludeAddress", "True"}},
                          "\r\n body line 1\nline 2\r\n\r\n"));
    const ServiceAnswer answer = applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    EXPECT_EQ(FromAnsi(answer.body), QLatin1String("body line 1\r\nline 2"));
    EXPECT_EQ(answer.headers.value(0), "HTTP/1.1 200 OK");
    // The line arrives as "X-Note: a: b: c"; the first ": " becomes "=" and the later ones stay.
    EXPECT_TRUE(answer.headers.contains("X-Note=a: b: c"));
    EXPECT_EQ(answer.GetMessageType(), QLatin1String("FinishedMessage"));
    EXPECT_FALSE(answer.RemoveCard());
    EXPECT_TRUE(answer.IncludeAddress());
    EXPECT_FALSE(answer.headers.contains(QByteArray()));
}

TEST_F(FallbackClient, ReadsAnswerHeadersAsThePrimaryClientDoes)
{
    ExpectAnswerHeaderCasesRead(applet, *tls, serviceUrl);
}

TEST_F(FallbackClient, AZeroByteDropsOnlyTheRestOfItsChunk)
{
    HttpAnswer small = Answer({}, "challenge-text");
    // Offset 9 lies right behind the nine letters of "challenge", so that word is all that is left
    // of the body.
    small.faults.zeroByteAt = 9;
    tls->SetAnswer(small);
    EXPECT_EQ(FromAnsi(applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")}).body),
              QLatin1String("challenge"));

    // Far longer than one chunk: what follows the chunk with the zero byte still arrives.
    std::string text;
    while (text.size() < 200000)
        text += "0123456789";
    HttpAnswer large = Answer({}, text);
    large.faults.zeroByteAt = 10;
    tls->SetAnswer(large);
    const QByteArray body =
        FromAnsi(applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")}).body).toLatin1();
    // Ten bytes come before the zero byte, so a longer body proves that later chunks were still
    // taken.
    ASSERT_GT(body.size(), 10);
    EXPECT_LT(body.size(), static_cast<qsizetype>(text.size()));
    EXPECT_TRUE(body.startsWith("0123456789"));
    // How long a chunk is depends on the transfer, so the remainder is compared with the end of
    // the text and not with a fixed length.
    const QByteArray tail = body.mid(10);
    EXPECT_TRUE(QByteArray::fromStdString(text).endsWith(tail));
}

// One way for a header block to arrive ahead of the final one. With redirected set, the request
// starts at the plain service, whose 302 points to the TLS service; interimContinue makes the TLS
// service send an interim answer first.
struct EarlierBlockCase
{
    const char* name;
    bool redirected;
    bool interimContinue;
};

// An interim answer or a redirection (to an allowed origin) ahead of the final answer: the
// final answer's header block is the one read, and none of its lines leaks into the body.
TEST_F(FallbackClient, OnlyTheFinalAnswersHeaderBlockIsRead)
{
    SetInstallationSetting(QStringLiteral("AllowedOrigins"),
                           QStringLiteral("http://127.0.0.12:8080 https://127.0.0.12:8443"));
    const EarlierBlockCase cases[] = {{"interim continue", false, true},
                                      {"redirection", true, false},
                                      {"redirection to an interim continue", true, true}};
    for (const EarlierBlockCase& c : cases) {
        HttpAnswer answer = Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}, "done");
        answer.faults.interimContinue = c.interimContinue;
        tls->SetAnswer(answer);
        HttpAnswer redirect = Answer({{"Location", serviceUrl.toStdString()}}, "moved");
        redirect.status = 302;
        plain->SetAnswer(redirect);
        const QString url =
            c.redirected ? QStringLiteral("http://127.0.0.12:8080/first") : serviceUrl;
        const std::size_t before = tls->Requests().size();

        const ServiceAnswer read = applet.SendHelloMessage(url, {"id", QStringLiteral("3B")});
        EXPECT_EQ(tls->Requests().size(), before + 1) << c.name;
        EXPECT_EQ(read.headers.value(0), "HTTP/1.1 200 OK") << c.name;
        EXPECT_TRUE(read.headers.contains("X-AppletProtocol-Type=FinishedMessage")) << c.name;
        EXPECT_FALSE(read.headers.contains("Location=" + serviceUrl.toLatin1())) << c.name;
        EXPECT_EQ(read.GetMessageType(), QLatin1String("FinishedMessage")) << c.name;
        EXPECT_EQ(FromAnsi(read.body), QLatin1String("done")) << c.name;
    }
}

TEST_F(FallbackClient, AHeaderBlockOver10240BytesIsStillRead)
{
    HttpAnswer answer = Answer({{"X-AppletProtocol-Type", "FinishedMessage"}});
    answer.faults.headerBlockSize = 20000;
    tls->SetAnswer(answer);
    // IsFinished depends on the type header, so it holds only if the long block was taken in.
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished());
}

TEST_F(FallbackClient, TheAuthenticationMessageIsNotRetried)
{
    tls->SetAnswer(Answer({{"X-AppletProtocol-Type", "AuthenticationRequestMessage"}}));
    const QByteArrayList previous =
        applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")}).headers;
    ASSERT_TRUE(previous.contains("X-AppletProtocol-Type=AuthenticationRequestMessage"));
    const std::size_t before = tls->Requests().size();
    const ServiceAnswer answer = applet.SendAuthenticationDataMessage(
        serviceUrl, {"i", "a", "p", "3B", "salt", "is", "as", "ac", "sv", "nr", "rc", "ca", ""});
    EXPECT_FALSE(answer.IsFinished());
    EXPECT_EQ(tls->Requests().size(), before);
    // With no client delivering the message, the headers of the hello's answer stay, and they name
    // a type other than FinishedMessage.
    EXPECT_EQ(answer.headers, previous);
}

TEST_F(FallbackClient, ReceivingNothingLeavesNoHeaders)
{
    const HelloMessage hello{"id", QStringLiteral("3B")};
    ASSERT_FALSE(applet.SendHelloMessage(serviceUrl, hello).headers.isEmpty());
    const ServiceAnswer answer =
        applet.SendHelloMessage(QStringLiteral("https://127.0.0.12:8444/nobody"), hello);
    // Here the fallback did run but got no answer, which clears the headers; a message it does not
    // take leaves them as they were.
    EXPECT_EQ(FromAnsi(answer.body), QString());
    EXPECT_TRUE(answer.headers.isEmpty());
}

TEST_F(FallbackClient, RedirectionsToOtherProtocolsAreNotFollowed)
{
    QFile secret(QStringLiteral("/etc/hostname"));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    const QByteArray secretText = secret.readAll().trimmed();
    // Every text contains the empty one, so an empty file would make the last check fail for the
    // wrong reason.
    ASSERT_FALSE(secretText.isEmpty());

    HttpAnswer redirect = Answer({{"Location", "file:///etc/hostname"}}, "moved");
    redirect.status = 302;
    tls->SetAnswer(redirect);
    const ServiceAnswer answer = applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    const QString body = FromAnsi(answer.body);
    EXPECT_EQ(answer.headers.value(0), "HTTP/1.1 302 Found");
    EXPECT_FALSE(body.contains(QString::fromLocal8Bit(secretText))) << body.toStdString();
}

TEST_F(FallbackClient, FollowsARedirectionOnlyToAnAllowedOriginOverTls)
{
    TestService otherTls("127.0.0.12", 8446);
    ExpectRedirectionsFollowedOnlyWhereAllowed(
        applet,
        {*tls, serviceUrl, otherTls, QStringLiteral("https://127.0.0.12:8446/moved"),
         "127.0.0.12:8446", *plain, QStringLiteral("http://127.0.0.12:8080/moved")},
        QStringLiteral("Curl"));
}

} // namespace
