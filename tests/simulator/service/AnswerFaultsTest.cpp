/*
 * Sets one deliberate fault after another in the service's hello answer and checks the bytes that
 * reach a raw client. A new SetHelloAnswer takes effect on a connection that is already open, so a
 * loop can change the fault between two exchanges. Where the answer is complete the tests use
 * Exchange; where it is cut, endless or absent they read by head, by amount or to the end of the
 * connection.
 */
#include "ServiceFixture.h"

#include <future>

using namespace std::string_literals;

TEST_F(ServiceTest, ZeroByteIsInsertedIntoTheBody)
{
    struct Case
    {
        std::size_t at;
        std::string body;
    };
    // The position is limited to the body's end: at 3 the zero goes between c and d, at 100 it
    // goes after the sixth and last character. The s suffix keeps the zero in the expected string.
    const Case cases[] = {{3, "abc\0def"s}, {0, "\0abcdef"s}, {100, "abcdef\0"s}};
    ServiceTestClient client = Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        service.SetHelloAnswer({.type = "IdentificationRequestMessage",
                                .body = "abcdef",
                                .faults = {.zeroByteAt = c.at}});
        const RawAnswer answer = client.Exchange(HelloRequest());
        EXPECT_EQ(answer.body, c.body);
        // Six characters and the inserted zero. The length has to count it, or the next case on
        // this connection would begin with a leftover byte.
        EXPECT_EQ(answer.Header("Content-Length"), "7");
    }
}

TEST_F(ServiceTest, HeaderBlockIsPaddedToTheExactSizeAndTheConnectionGoesOn)
{
    ServiceTestClient client = Connect();
    for (const std::size_t size : {10240u, 10241u, 20000u}) {
        SCOPED_TRACE(size);
        service.SetHelloAnswer(
            {.type = "IdentificationRequestMessage", .faults = {.headerBlockSize = size}});
        const RawAnswer padded = client.Exchange(HelloRequest());
        EXPECT_EQ(padded.head.size(), size);
        EXPECT_EQ(padded.Header("X-AppletProtocol-Type"), "IdentificationRequestMessage");
    }
    // Without the fault the same connection gives a short head again, so the padding was read to
    // its end and belongs to the one answer setting.
    service.SetHelloAnswer({.type = "IdentificationRequestMessage"});
    EXPECT_LT(client.Exchange(HelloRequest()).head.size(), 1024u);
}

TEST_F(ServiceTest, InterimAnswerGoesAheadOfTheFinalOne)
{
    service.SetHelloAnswer(
        {.type = "IdentificationRequestMessage", .faults = {.interimContinue = true}});
    const RawAnswer answer = Connect().Exchange(HelloRequest());
    EXPECT_TRUE(answer.bytes.starts_with("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"))
        << answer.bytes;
    // The interim answer has no header lines, so this one can only come from the final answer.
    EXPECT_EQ(answer.Header("X-AppletProtocol-Type"), "IdentificationRequestMessage");
}

TEST_F(ServiceTest, UnansweredRequestIsHeldUntilTheServerStops)
{
    service.SetHelloAnswer({.type = "IdentificationRequestMessage", .faults = {.noAnswer = true}});
    ServiceTestClient client = Connect();
    client.Send(HelloRequest());
    // The read blocks until the connection ends, so it runs on a thread of its own while this one
    // stops the service.
    auto ended = std::async(std::launch::async, [&] { return client.ReadToEnd().empty(); });
    // Stopping before the request has arrived would leave no held request to let go.
    ASSERT_TRUE(service.WaitForRequests(1, std::chrono::seconds(10)));
    service.Stop();
    EXPECT_TRUE(ended.get());
}

TEST_F(ServiceTest, BodyIsPaddedToItsSizeAndCutShortOfIt)
{
    service.SetHelloAnswer(
        {.type = "IdentificationRequestMessage", .body = "abc", .faults = {.bodySize = 5000}});
    ServiceTestClient client = Connect();
    const RawAnswer padded = client.Exchange(HelloRequest());
    // 5000 less the 3 characters of the given body leaves 4997 of filler.
    EXPECT_EQ(padded.body, "abc" + std::string(4997, 'b'));
    EXPECT_EQ(padded.Header("Content-Length"), "5000");

    service.SetHelloAnswer(
        {.type = "IdentificationRequestMessage", .faults = {.bodySize = 8192, .cutBodyAt = 1000}});
    // The head promises 8192 bytes and 1000 come, so the body is read to the end of the connection
    // and not by its announced length.
    client.Send(HelloRequest());
    const std::string head = client.ReadHead();
    EXPECT_NE(head.find("\r\nContent-Length: 8192\r\n"), std::string::npos) << head;
    EXPECT_EQ(client.ReadToEnd().size(), 1000u);
}

// Neither fault leaves anything that reads as an answer, and the connection ends after it.
TEST_F(ServiceTest, GarbageHeadAndUnansweredRequestEndTheConnection)
{
    const struct
    {
        const char* name;
        AnswerFaults faults;
        std::string_view bytesStart;
    } cases[] = {{"garbage", {.garbageHead = true}, "\x7f\x01"},
                 {"unanswered", {.closeUnanswered = true}, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.SetHelloAnswer({.type = "IdentificationRequestMessage", .faults = c.faults});
        ServiceTestClient client = Connect();
        client.Send(HelloRequest());
        const std::string bytes = client.ReadToEnd();
        // An empty start matches any bytes, so for the unanswered case the search for HTTP/ below
        // is what decides.
        EXPECT_TRUE(bytes.starts_with(c.bytesStart)) << bytes;
        EXPECT_EQ(bytes.find("HTTP/"), std::string::npos) << bytes;
    }
    EXPECT_EQ(service.Requests().size(), 2u);
}

TEST_F(ServiceTest, EndlessHeadKeepsComingUntilTheClientLeaves)
{
    service.SetHelloAnswer(
        {.type = "IdentificationRequestMessage", .faults = {.endlessHead = true}});
    ServiceTestClient client = Connect();
    client.Send(HelloRequest());
    // This head has no end to wait for, so the client reads by amount: 1 << 20 is 1048576 bytes,
    // and no blank line may appear among them.
    const std::string bytes = client.ReadAtLeast(1 << 20);
    EXPECT_TRUE(bytes.starts_with("HTTP/1.1 200 OK\r\nX-Endless: ")) << bytes.substr(0, 100);
    EXPECT_EQ(bytes.find("\r\n\r\n"), std::string::npos);
}
