// The primary client against the service counterpart on 127.0.0.11:443: the request framing
// of every message, the answer's header rules and body, and servers on 127.0.0.16:443 that it
// must not trust.
#include "AppletClientTest.h"
#include "ClassDebug.h"
#include "CodePage.h"
#include "EventWait.h"
#include "MessageCases.h"
#include "RedirectionCases.h"
#include "SelfSignedCertificate.h"
#include "ShortMessage.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

const QString serviceUrl = QStringLiteral("https://127.0.0.11/applet/eid?step=1");
const QString userAgent = QStringLiteral("Mozilla/5.0 (Test) Quillarine");

class PrimaryClient : public AppletClientTest<>
{
protected:
    PrimaryClient()
        : AppletClientTest(userAgent)
    {}

    static void SetUpTestSuite()
    {
        // The derived function hides the base's, and GoogleTest calls this one alone.
        AppletClientTest::SetUpTestSuite();
        service = std::make_unique<TestService>("127.0.0.11", 443);
    }

    static void TearDownTestSuite() { service.reset(); }

    void SetUp() override
    {
        AppletClientTest::SetUp();
        // Trimmed at both ends, this becomes the "session=abc; lang=fr" that FixedLines is given.
        controller.cookie = QStringLiteral(" \tsession=abc; lang=fr \r\n");
        // The service keeps the answer a former test set, so the usual one is put back.
        service->SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
    }

    // Hides the base's version, which takes a service, so that the tests can name none; the base's
    // is then reached only by its qualified name.
    static RecordedRequest LastRequest() { return AppletClientTest::LastRequest(*service); }

    static inline std::unique_ptr<TestService> service;
};

// The eight lines a request opens with, in the order they must have; the protocol lines follow
// them directly.
std::vector<std::string> FixedLines(const std::string& cookie)
{
    return {
        "Host: 127.0.0.11",
        "User-Agent: Mozilla/5.0 (Test) Quillarine",
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
        "Accept-Language: fr,fr-fr;q=0.5",
        "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7",
        "Keep-Alive: 300",
        "Connection: keep-alive",
        "Cookie: " + cookie,
    };
}

// After the client's own lines come only the lines Qt adds to frame the request.
void ExpectOnlyFraming(const RecordedRequest& request, std::size_t from)
{
    // Starts behind the lines already compared, so an extra line of any other name fails.
    for (std::size_t i = from; i < request.headers.size(); ++i) {
        const std::string& name = request.headers[i].name;
        EXPECT_TRUE(name == "Content-Type" || name == "Content-Length" || name == "Accept-Encoding")
            << request.headers[i].line;
    }
}

TEST_F(PrimaryClient, SendsEachMessageWithTheExactHeaderBlockAndBody)
{
    for (const MessageCase& message : AllMessages()) {
        message.send(applet, serviceUrl);
        const RecordedRequest request = LastRequest();
        EXPECT_EQ(request.requestLine, "POST /applet/eid?step=1 HTTP/1.1") << message.name;
        std::vector<std::string> expected = FixedLines("session=abc; lang=fr");
        expected.insert(expected.end(), message.protocolLines.begin(), message.protocolLines.end());
        const std::vector<std::string> lines = HeaderLines(request);
        // Fatal, because the next check takes an iterator expected.size() lines into the list,
        // past its end if fewer came.
        ASSERT_GE(lines.size(), expected.size()) << message.name;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()),
                  expected)
            << message.name;
        ExpectOnlyFraming(request, expected.size());
        EXPECT_EQ(request.Header("Content-Type"), "application/octet-stream") << message.name;
        EXPECT_EQ(request.Header("Content-Length"), std::to_string(message.body.size()));
        EXPECT_EQ(request.body, message.body) << message.name;
    }
    EXPECT_FALSE(DebugLogText().contains(QStringLiteral("sslInet Failed")));
}

TEST_F(PrimaryClient, KeepsTheCookieLineWhenEmptyAndTheUserAgentLineInPlace)
{
    // Nothing but blanks, so trimming leaves an empty cookie whose line must still be sent, and an
    // empty agent likewise keeps its line.
    controller.cookie = QStringLiteral(" \r\n");
    TApplet agentless(controller, QString());
    agentless.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    const RecordedRequest request = LastRequest();
    ASSERT_GE(request.headers.size(), 8u);
    EXPECT_EQ(request.headers[1].name, "User-Agent");
    EXPECT_EQ(request.headers[1].value, "");
    EXPECT_EQ(request.headers[7].line, "Cookie: ");
    EXPECT_EQ(request.headers[8].line, "X_APPLETPROTOCOL_TYPE: HelloMessage");
}

TEST_F(PrimaryClient, LineBreaksInsideValuesCannotAddHeaderLines)
{
    controller.cookie = QStringLiteral("a=1\r\nX-Injected: cookie");
    // A lone \n and a \r at the very end are tried here; both are removed and the text after the
    // \n stays part of the value.
    TApplet injecting(controller, QStringLiteral("Agent\nX-Injected: agent\r"));
    injecting.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B\r\nX-Injected: atr")});
    const RecordedRequest request = LastRequest();
    EXPECT_EQ(request.Header("X-Injected"), std::nullopt);
    EXPECT_EQ(request.Header("Cookie"), "a=1X-Injected: cookie");
    EXPECT_EQ(request.Header("User-Agent"), "AgentX-Injected: agent");
    EXPECT_EQ(request.Header("X_APPLETPROTOCOL_CARDATR"), "3BX-Injected: atr");
}

// Each request on a connection of its own, though the card's earlier connections stay open
// until the card is done.
TEST_F(PrimaryClient, TheRequestsOfOneCardResumeTheirTlsSessionAndNoOtherCardsDo)
{
    applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    const RecordedRequest first = LastRequest();
    // A new applet has no earlier session to offer.
    EXPECT_FALSE(first.resumedSession);
    EXPECT_FALSE(first.offeredPreSharedKey);
    applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    EXPECT_TRUE(LastRequest().resumedSession);
    EXPECT_TRUE(LastRequest().offeredPreSharedKey);
    // The session was resumed on a new connection, not by reusing the first one.
    EXPECT_NE(LastRequest().connection, first.connection);

    // Same controller and service, so a session belongs to its applet: a new one starts with a
    // full handshake.
    TApplet nextCard(controller, userAgent);
    nextCard.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    EXPECT_FALSE(LastRequest().resumedSession);
    EXPECT_FALSE(LastRequest().offeredPreSharedKey);
}

// The connection opened ahead carries nothing until a request to its host takes it, and the
// request reads as one without, whether it comes once the handshake has ended or during it; a
// request elsewhere opens its own. The service is trusted through the installation's
// CaBundle, and the caller runs no events meanwhile, as a worker reading the card does not:
// the handshake, the bundle's check included, goes on without it.
TEST_F(PrimaryClient, ARequestTakesTheConnectionOpenedAheadToItsHost)
{
    applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    // The reference for a request sent without a connection opened ahead.
    const RecordedRequest plain = LastRequest();

    // The card's reads, during which the handshake ends or not.
    for (const std::chrono::milliseconds reads :
         {std::chrono::milliseconds(300), std::chrono::milliseconds(0)}) {
        // A fresh applet in each round has neither a connection nor a session from the round
        // before.
        TApplet card(controller, userAgent);
        const std::size_t accepted = service->ConnectionsAccepted();
        const std::size_t requests = service->Requests().size();
        card.ConnectAhead(serviceUrl);
        // Waits until the service has accepted the connection, so that the pause below counts from
        // there.
        ASSERT_TRUE(
            WaitWithoutEvents([&] { return service->ConnectionsAccepted() == accepted + 1; },
                              std::chrono::seconds(5)));
        std::this_thread::sleep_for(reads);
        // After the pause the service has a connection but no request on it.
        EXPECT_EQ(service->Requests().size(), requests);

        card.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
        const RecordedRequest ahead = LastRequest();
        // The request's connection number is the one just accepted, and the next check shows that
        // no other was opened beside it.
        EXPECT_EQ(ahead.connection, accepted + 1) << reads.count();
        EXPECT_EQ(service->ConnectionsAccepted(), accepted + 1) << reads.count();
        EXPECT_EQ(ahead.Head(), plain.Head());
        EXPECT_EQ(ahead.body, plain.body);

        // This connection leads to another host, so the next hello must open its own, the second
        // to the service in this round. It can resume the session that the first hello left.
        card.ConnectAhead(QStringLiteral("https://127.0.0.12/elsewhere"));
        card.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
        EXPECT_EQ(LastRequest().connection, accepted + 2);
        EXPECT_TRUE(LastRequest().resumedSession);
    }
}

TEST_F(PrimaryClient, AnAddressWithThePlainSchemeStillGoesOverTlsToPort443)
{
    const std::size_t before = service->Requests().size();
    // The service listens for TLS on 443 alone, so a request that reaches it proves that the http
    // scheme did not count.
    EXPECT_TRUE(
        applet.SendIdentityDataMessage(QStringLiteral("http://127.0.0.11/plain"), ShortIdentityData)
            .IsFinished());
    ASSERT_EQ(service->Requests().size(), before + 1);
    EXPECT_EQ(LastRequest().requestLine, "POST /plain HTTP/1.1");
}

TEST_F(PrimaryClient, AnAddressWithoutPathPostsToTheRoot)
{
    applet.SendHelloMessage(QStringLiteral("https://127.0.0.11"), {"id", QStringLiteral("3B")});
    EXPECT_EQ(LastRequest().requestLine, "POST / HTTP/1.1");
}

// However the page spells the host, the Host line names the address connected to, in the
// ASCII form that the origin policy checked.
TEST_F(PrimaryClient, TheHostLineIsTheCheckedAddressInItsAsciiForm)
{
    const char16_t* const spellings[] = {u"0x7f00000b", u"2130706443", u"127.0.0.\u00AD11"};
    for (const char16_t* spelling : spellings) {
        const QString host = QString::fromUtf16(spelling);
        const std::size_t before = service->Requests().size();
        applet.SendHelloMessage(QStringLiteral("https://") + host + QStringLiteral("/applet"),
                                {"id", QStringLiteral("3B")});
        // Fatal, since LastRequest would otherwise show a former request, whose Host line reads
        // the same.
        ASSERT_EQ(service->Requests().size(), before + 1) << host.toStdString();
        EXPECT_EQ(LastRequest().headers.at(0).line, "Host: 127.0.0.11") << host.toStdString();
    }
}

TEST_F(PrimaryClient, FollowsARedirectionOnlyToAnAllowedOriginOverTls)
{
    TestService otherTls("127.0.0.11", 8443);
    TestService plain("127.0.0.11", 8080, true);
    ExpectRedirectionsFollowedOnlyWhereAllowed(
        applet,
        {*service, serviceUrl, otherTls, QStringLiteral("https://127.0.0.11:8443/moved"),
         "127.0.0.11:8443", plain, QStringLiteral("http://127.0.0.11:8080/moved")},
        QStringLiteral("InetPost"));
}

// A redirection to another host, whose certificate only the installation's CaBundle vouches
// for: the bundle is asked for that host, and the request goes there whole, once, as that
// host's own, though the card has a TLS session with the service.
TEST_F(PrimaryClient, FollowsARedirectionToAnotherHostThatOnlyTheBundleVouchesFor)
{
    // Gives the card a TLS session with the service, so that the checks on offeredPreSharedKey
    // below have something to tell apart.
    applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    TestService otherHost("127.0.0.12", 8447);
    otherHost.SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
    HttpAnswer redirect = Answer({{"Location", "https://127.0.0.12:8447/moved"}}, "moved");
    // A 307 repeats the method and body, so the identity data itself must arrive at the other
    // host.
    redirect.status = 307;
    service->SetAnswer(redirect);
    SetInstallationSetting(QStringLiteral("AllowedOrigins"),
                           QStringLiteral("https://127.0.0.11 https://127.0.0.12:8447"));

    // The service answers nothing but the 307, so FinishedMessage can have come from the other
    // host alone.
    EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished());
    EXPECT_TRUE(LastRequest().offeredPreSharedKey);
    ASSERT_EQ(otherHost.Requests().size(), 1u);
    const RecordedRequest followed = otherHost.Requests().front();
    EXPECT_EQ(followed.body, LastRequest().body);
    EXPECT_EQ(followed.Header("Host"), "127.0.0.12:8447");
    // The session offered to the service above must not be offered to another host.
    EXPECT_FALSE(followed.offeredPreSharedKey);
    const QString log = DebugLogText();
    EXPECT_FALSE(log.contains(QStringLiteral("Server certificate refused"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("sslInet Failed"))) << log.toStdString();
}

std::vector<std::string> LinesButHostAndBody(const RecordedRequest& request)
{
    std::vector<std::string> lines;
    // Host names the target, and the two content lines go when a redirection turns the request
    // into a GET without body; the remaining lines must be the same for both requests.
    for (const RecordedHeader& header : request.headers)
        if (header.name != "Host" && header.name != "Content-Type" &&
            header.name != "Content-Length")
            lines.push_back(header.line);
    return lines;
}

struct FollowedStatusCase
{
    unsigned status;
    // Absolute, or starting with // and so taking https from the address asked.
    const char* location;
    bool post; // the same method and body again, else GET without body
};

// As Qt followed them: a 307 and a 308 ask again with the same method and body, the other
// redirections with GET and neither body nor content type; a relative address is resolved
// against the one asked. The header lines are the first request's but for the Host line.
TEST_F(PrimaryClient, OnlyA307OrA308RedirectionIsFollowedWithTheSameMethodAndBody)
{
    TestService target("127.0.0.11", 8443);
    target.SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}));
    SetInstallationSetting(QStringLiteral("AllowedOrigins"),
                           QStringLiteral("https://127.0.0.11 https://127.0.0.11:8443"));
    // 301, 302, 303 and 305 turn the POST into a GET, 307 and 308 keep it. The rows with // cover
    // an address to be resolved for either kind.
    const FollowedStatusCase cases[] = {
        {301, "https://127.0.0.11:8443/moved", false},
        {302, "//127.0.0.11:8443/moved", false},
        {303, "https://127.0.0.11:8443/moved", false},
        {305, "https://127.0.0.11:8443/moved", false},
        {307, "//127.0.0.11:8443/moved", true},
        {308, "https://127.0.0.11:8443/moved", true},
    };
    for (const FollowedStatusCase& c : cases) {
        HttpAnswer redirect = Answer({{"Location", c.location}}, "moved");
        redirect.status = c.status;
        service->SetAnswer(redirect);
        const std::size_t before = target.Requests().size();
        EXPECT_TRUE(applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished())
            << c.status;
        // Counted per row because target collects the requests of all rows.
        ASSERT_EQ(target.Requests().size(), before + 1) << c.status;
        const RecordedRequest first = LastRequest();
        const RecordedRequest followed = target.Requests().back();
        EXPECT_EQ(followed.requestLine, std::string(c.post ? "POST" : "GET") + " /moved HTTP/1.1")
            << c.status;
        EXPECT_EQ(followed.body, c.post ? first.body : std::string()) << c.status;
        // For a GET the header must be missing, which nullopt says; an empty value would not
        // match.
        EXPECT_EQ(followed.Header("Content-Type"),
                  c.post ? first.Header("Content-Type") : std::nullopt)
            << c.status;
        // Guards front() in the next check.
        ASSERT_FALSE(followed.headers.empty()) << c.status;
        EXPECT_EQ(followed.headers.front().line, "Host: 127.0.0.11:8443") << c.status;
        EXPECT_EQ(LinesButHostAndBody(followed), LinesButHostAndBody(first)) << c.status;
    }
}

// Missing, empty or no address: the redirection is the final answer, without its body, and
// neither client asks again.
TEST_F(PrimaryClient, ARedirectionThatPointsNowhereIsTheFinalAnswer)
{
    // No Location at all, an empty one, and one whose bracketed host is never closed.
    const std::vector<HeaderLine> locations[] = {
        {}, {{"Location", ""}}, {{"Location", "http://[x"}}};
    for (const std::vector<HeaderLine>& location : locations) {
        HttpAnswer redirect = Answer(location, "moved");
        redirect.status = 307;
        service->SetAnswer(redirect);
        const std::size_t before = service->Requests().size();
        const ServiceAnswer answer =
            applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
        // The "moved" of the redirection is left out, though its status is passed on.
        EXPECT_EQ(FromAnsi(answer.body), QString());
        EXPECT_EQ(answer.statusCode, 307);
        // One request in all: the primary client does not repeat it and the fallback is not asked.
        EXPECT_EQ(service->Requests().size(), before + 1);
    }
    EXPECT_FALSE(DebugLogText().contains(QStringLiteral("sslInet Failed")));
}

// Fifty redirections are followed, as Qt followed them; the next is a failure, and the
// fallback, which follows ten, tries once.
TEST_F(PrimaryClient, AFiftyFirstRedirectionIsAFailure)
{
    // The service answers this path with the same 307, so the chain has no end of its own.
    HttpAnswer redirect = Answer({{"Location", "/again"}}, "moved");
    redirect.status = 307;
    service->SetAnswer(redirect);
    const std::size_t before = service->Requests().size();
    applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    // The primary client sends 1 request and follows 50 redirections, then the fallback sends 1
    // and follows 10, which makes 62.
    EXPECT_EQ(service->Requests().size(), before + 1 + 50 + 1 + 10);
    const QString log = DebugLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("HTTPSendRequest failed: Too many redirects 0000000A")))
        << log.toStdString();
}

// Qt joins the values of a header received twice, and the joined value is none of them.
TEST_F(PrimaryClient, ReplacesEveryColonBlankAndAHeaderReceivedTwiceReadsAsItsJoinedValues)
{
    service->SetAnswer(Answer({{"X-AppletProtocol-Type", "FinishedMessage"},
                               {"X-Note", "a: b: c"},
                               {"X-AppletProtocol-IncludePhoto", "True"},
                               {"X-AppletProtocol-IncludePhoto", "False"}}));
    const ServiceAnswer answer = applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData);
    EXPECT_TRUE(answer.IsFinished());
    EXPECT_EQ(answer.statusCode, 200);
    ASSERT_FALSE(answer.headers.isEmpty());
    EXPECT_EQ(answer.headers.first(), "HTTP/1.1 200 OK");
    // Each ": " inside the line becomes "=", so "X-Note: a: b: c" reads X-Note=a=b=c; the fallback
    // replaces the first alone and keeps "a: b: c".
    EXPECT_TRUE(answer.headers.contains("X-Note=a=b=c"));
    EXPECT_TRUE(answer.headers.contains("Content-Length=0"));
    EXPECT_EQ(answer.GetMessageType(), QLatin1String("FinishedMessage"));
    EXPECT_TRUE(answer.headers.contains("X-AppletProtocol-IncludePhoto=True, False"));
    // The joined "True, False" is not exactly True, so the flag is off although the first value
    // alone would set it.
    EXPECT_FALSE(answer.IncludePhoto());
    EXPECT_TRUE(answer.GetResponseHeaders().startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")));
}

TEST_F(PrimaryClient, ReadsAnswerHeadersAsTheFallbackDoes)
{
    ExpectAnswerHeaderCasesRead(applet, *service, serviceUrl);
    // Were the primary client to fail, the fallback would read these answers and the cases would
    // pass for the wrong client.
    EXPECT_FALSE(DebugLogText().contains(QStringLiteral("sslInet Failed")));
}

TEST_F(PrimaryClient, DataMessagesSucceedOnlyOnAnExactFinishedMessage)
{
    // The type must match in full and in case: neither a lower-case first letter nor one letter
    // more will do. The header's name, sent here in mixed case, is matched without regard to case.
    const std::pair<const char*, bool> types[] = {{"FinishedMessage", true},
                                                  {"finishedMessage", false},
                                                  {"FinishedMessages", false},
                                                  {"IdentificationRequestMessage", false}};
    for (const auto& [type, finished] : types) {
        service->SetAnswer(Answer({{"x-APPLETPROTOCOL-type", type}}));
        EXPECT_EQ(applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData).IsFinished(),
                  finished)
            << type;
    }
}

TEST_F(PrimaryClient, FlagsCountOnlyWhenExactlyTrue)
{
    // Values count only as True, so "true" and "TRUE" leave their flags off, while the lower-case
    // name of includephoto does no harm.
    service->SetAnswer(Answer({{"X-AppletProtocol-Type", "AuthenticationRequestMessage"},
                               {"X-AppletProtocol-IncludeAddress", "True"},
                               {"X-AppletProtocol-IncludeIdentity", "true"},
                               {"x-appletprotocol-includephoto", "True"},
                               {"X-AppletProtocol-IncludeIntegrityData", "TRUE"},
                               {"X-AppletProtocol-RemoveCard", "True"}},
                              "challenge"));
    const ServiceAnswer answer = applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    EXPECT_EQ(FromAnsi(answer.body), QLatin1String("challenge"));
    EXPECT_TRUE(answer.IsAuthenticationRequest());
    EXPECT_TRUE(answer.IncludeAddress());
    EXPECT_FALSE(answer.IncludeIdentity());
    EXPECT_TRUE(answer.IncludePhoto());
    EXPECT_FALSE(answer.IncludeIntegrityData());
    EXPECT_TRUE(answer.RemoveCard());
}

TEST_F(PrimaryClient, AnAnswerOfAnyStatusIsDelivered)
{
    HttpAnswer answer = Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}, "not here");
    answer.status = 404;
    service->SetAnswer(answer);
    const ServiceAnswer delivered = applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData);
    // A 404 is an answer like another: the header decides, and the fallback is not tried, as the
    // log shows.
    EXPECT_TRUE(delivered.IsFinished());
    EXPECT_EQ(delivered.statusCode, 404);
    EXPECT_EQ(delivered.headers.value(0), "HTTP/1.1 404 Not Found");
    EXPECT_FALSE(DebugLogText().contains(QStringLiteral("sslInet Failed")));
}

TEST_F(PrimaryClient, TheBodyEndsAtItsFirstZeroByte)
{
    HttpAnswer answer = Answer({}, "challenge-text\r\n");
    answer.faults.zeroByteAt = 9;
    service->SetAnswer(answer);
    EXPECT_EQ(FromAnsi(applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")}).body),
              QLatin1String("challenge"));
    // Unlike the fallback, the primary client neither trims the body nor changes its line breaks.
    service->SetAnswer(Answer({}, " body\r\nas sent\n"));
    EXPECT_EQ(FromAnsi(applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")}).body),
              QLatin1String(" body\r\nas sent\n"));
}

TEST_F(PrimaryClient, AHeaderBlockOver10240BytesLeavesThePreviousHeaders)
{
    // These headers are the ones that must survive the oversized block.
    service->SetAnswer(Answer({{"X-AppletProtocol-Type", "IdentificationRequestMessage"}}));
    const QByteArrayList previous =
        applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")}).headers;

    HttpAnswer large = Answer({{"X-AppletProtocol-Type", "FinishedMessage"}}, "body");
    // A status other than 200 tells this answer from the one before, whose headers stay.
    large.status = 202;
    // One byte over the limit: the headers are dropped and the former list stays, yet status and
    // body are the new answer's.
    large.faults.headerBlockSize = 10241;
    service->SetAnswer(large);
    const ServiceAnswer tooLong = applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
    EXPECT_EQ(FromAnsi(tooLong.body), QLatin1String("body"));
    EXPECT_EQ(tooLong.statusCode, 202);
    EXPECT_EQ(tooLong.headers, previous);

    // Exactly at the limit the block is still read.
    large.faults.headerBlockSize = 10240;
    service->SetAnswer(large);
    const ServiceAnswer fitting = applet.SendIdentityDataMessage(serviceUrl, ShortIdentityData);
    EXPECT_TRUE(fitting.IsFinished());
    EXPECT_EQ(fitting.headers.value(0), "HTTP/1.1 202 Accepted");
    EXPECT_FALSE(DebugLogText().contains(QStringLiteral("sslInet Failed")));
}

// A server whose certificate no CA of the client vouches for: made afresh, self-signed.
class UntrustedServer : public PrimaryClient
{
protected:
    static void SetUpTestSuite()
    {
        // The base's service is needed here too: a test first gets headers from it.
        PrimaryClient::SetUpTestSuite();
        certificate = std::make_unique<SelfSignedCertificate>(QStringLiteral("127.0.0.16"));
        untrusted = std::make_unique<TestService>("127.0.0.16", 443, false,
                                                  certificate->CertificateFile().toStdString(),
                                                  certificate->KeyFile().toStdString());
    }

    static void TearDownTestSuite()
    {
        // The service was given files of the certificate object, so it is stopped before that
        // object goes.
        untrusted.reset();
        certificate.reset();
        PrimaryClient::TearDownTestSuite();
    }

    static inline std::unique_ptr<SelfSignedCertificate> certificate;
    static inline std::unique_ptr<TestService> untrusted;
};

TEST_F(UntrustedServer, GetsNoCardDataFromEitherClient)
{
    service->SetAnswer(Answer({{"X-AppletProtocol-Type", "IdentificationRequestMessage"}}));
    // Leaves headers in the applet, so that the empty list after the next hello shows that they
    // were cleared.
    ASSERT_FALSE(
        applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")}).headers.isEmpty());
    const QString url = QStringLiteral("https://127.0.0.16/applet");
    const ServiceAnswer hello = applet.SendHelloMessage(url, {"identity", QStringLiteral("3B")});
    EXPECT_EQ(FromAnsi(hello.body), QString());
    EXPECT_TRUE(hello.headers.isEmpty()) << "the fallback ran and received nothing";
    EXPECT_FALSE(applet.SendIdentityDataMessage(url, ShortIdentityData).IsFinished());
    EXPECT_FALSE(applet
                     .SendAuthenticationDataMessage(
                         url, {"i", "a", "p", "3B", "s", "", "", "", "", "", "", "", ""})
                     .IsFinished());
    // The handshake fails before anything is sent, so the server records no request from any of
    // the three messages.
    EXPECT_TRUE(untrusted->Requests().empty());
    const QString log = DebugLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("HTTPSendRequest failed: SSL handshake failed")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("sslInet Failed, trying Curl")));
}

// Whether its handshake fails before the request or while the request waits for it, the
// request delivers nothing and the refusal is logged.
TEST_F(UntrustedServer, ConnectionOpenedAheadCarriesNothing)
{
    const QString url = QStringLiteral("https://127.0.0.16/applet");
    for (const bool settled : {true, false}) {
        TApplet card(controller, QString());
        card.ConnectAhead(url);
        // 300 milliseconds let the handshake fail before the hello; without the pause the hello
        // comes while it may still be running.
        if (settled)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(FromAnsi(card.SendHelloMessage(url, {"identity", QStringLiteral("3B")}).body),
                  QString());
        EXPECT_TRUE(untrusted->Requests().empty());
        const QString log = DebugLogText();
        EXPECT_TRUE(log.contains(QStringLiteral("Server certificate refused: The certificate is "
                                                "self-signed, and untrusted")))
            << settled << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("HTTPSendRequest failed: SSL handshake failed")))
            << settled;
        // Otherwise the second round would find the lines of the first and pass on them.
        StartFreshDebugLog();
    }
}

// Certificates that the installation's CA issued, but not for this server as it is now.
// The bundle also holds a CA on a 1024-bit key, below the security level of the system's TLS.
class CertificateOfTheBundlesCa : public PrimaryClient,
                                  public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        PrimaryClient::SetUp();
        // Comes after the base's SetUp, so that this bundle is the one in force for the test.
        SetInstallationSetting(QStringLiteral("CaBundle"),
                               PkiFile(QStringLiteral("bundle-with-weak-ca.pem")));
    }
    void TearDown() override
    {
        // Puts back the plain CA file, since the setting is not bound to this fixture.
        SetInstallationSetting(QStringLiteral("CaBundle"),
                               PkiFile(QStringLiteral("server-ca.pem")));
    }
};

TEST_P(CertificateOfTheBundlesCa, GetsNoCardDataFromEitherClient)
{
    // Server key and address are the same for all parameters, so the certificate alone makes the
    // difference.
    const TestService server("127.0.0.16", 443, false,
                             PkiFile(QString::fromLatin1(GetParam())).toStdString(),
                             PkiFile(QStringLiteral("server.key")).toStdString());
    EXPECT_EQ(FromAnsi(applet
                           .SendHelloMessage(QStringLiteral("https://127.0.0.16/applet"),
                                             {"identity", QStringLiteral("3B")})
                           .body),
              QString());
    EXPECT_TRUE(server.Requests().empty());
    const QString log = DebugLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("HTTPSendRequest failed: SSL handshake failed")))
        << log.toStdString();
}

// Each value is the name of a certificate file, and the test runs once with each.
INSTANTIATE_TEST_SUITE_P(ForAnotherHostExpiredOrWeak, CertificateOfTheBundlesCa,
                         testing::Values("server-other-host.pem", "server-expired.pem",
                                         "server-sha1.pem", "server-weak-root.pem"));

} // namespace
