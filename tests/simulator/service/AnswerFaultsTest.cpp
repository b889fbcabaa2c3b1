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
    const Case cases[] = {{3, "abc\0def"s}, {0, "\0abcdef"s}, {100, "abcdef\0"s}};
    ServiceTestClient client = Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        service.SetHelloAnswer({.type = "IdentificationRequestMessage",
                                .body = "abcdef",
                                .faults = {.zeroByteAt = c.at}});
        const RawAnswer answer = client.Exchange(HelloRequest());
        EXPECT_EQ(answer.body, c.body);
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
    EXPECT_EQ(answer.Header("X-AppletProtocol-Type"), "IdentificationRequestMessage");
}

TEST_F(ServiceTest, UnansweredRequestIsHeldUntilTheServerStops)
{
    service.SetHelloAnswer({.type = "IdentificationRequestMessage", .faults = {.noAnswer = true}});
    ServiceTestClient client = Connect();
    client.Send(HelloRequest());
    auto ended = std::async(std::launch::async, [&] { return client.EndsWithoutAnswer(); });
    ASSERT_TRUE(service.WaitForRequests(1, std::chrono::seconds(10)));
    service.Stop();
    EXPECT_TRUE(ended.get());
}
