/*
 * Drives a running DemoService over one connection per test and checks how it judges the identity
 * data message. IdentityDataMessage builds header lines and body together, a test may then damage
 * either, and PostRequest turns the result into bytes. A hello goes out first, since its answer
 * settles which files count as asked for. Outcomes are read on both sides: from the answer on the
 * wire and from what the service object reports as last received or accepted.
 */
#include "ServiceFixture.h"

#include <functional>

namespace {

struct Message
{
    std::vector<std::string> lines;
    std::string body;
};

// The identity data message as the client frames it.
Message IdentityDataMessage(const IdentityData& data)
{
    const auto size = [](const std::string& file) { return std::to_string(file.size()); };
    Message message{{"X_APPLETPROTOCOL_TYPE: IdentityDataMessage", "X_APPLETPROTOCOL_VERSION: 1",
                     "X_APPLETPROTOCOL_IDENTITYFILESIZE: " + size(data.identity)},
                    data.identity};
    // The files are joined without separators, so only the sizes tell where each one ends, and the
    // body must keep the order identity, more, more V2, address, photo. kExtended gives 8, 4, 7, 7
    // and 5, a body of 31 bytes.
    if (data.extended) {
        message.lines.push_back("X_APPLETPROTOCOL_IDENTITYMOREFILESIZE: " +
                                size(data.identityMore));
        message.lines.push_back("X_APPLETPROTOCOL_IDENTITYMOREV2FILESIZE: " +
                                size(data.identityMoreV2));
        message.body += data.identityMore + data.identityMoreV2;
    }
    message.lines.push_back("X_APPLETPROTOCOL_ADDRESSFILESIZE: " + size(data.address));
    message.lines.push_back("X_APPLETPROTOCOL_PHOTOFILESIZE: " + size(data.photo));
    message.lines.push_back("X_APPLETPROTOCOL_CARDATR: 3B9813400AA503010101AD1311");
    message.body += data.address + data.photo;
    return message;
}

// Overwrites in place, so the other lines keep their order; a prefix that matches nothing leaves
// the message as it was. The prefix has to match a single line, because line is moved into the
// match.
void ReplaceLine(Message& message, std::string_view prefix, std::string line)
{
    for (std::string& existing : message.lines) {
        if (existing.starts_with(prefix))
            existing = std::move(line);
    }
}

// The explicit length 12 keeps the zero byte and the byte after it in the identity; from the bare
// literal the string would end after 10 bytes.
const IdentityData kPlain{.identity = std::string("\x01\x0cidentity\0\xff", 12),
                          .address = "address",
                          .photo = "\xff\xd8photo"};
const IdentityData kExtended{.extended = true,
                             .identity = "identity",
                             .identityMore = "more",
                             .identityMoreV2 = "more-v2",
                             .address = "address",
                             .photo = "photo"};
const AppletFlags kAskAll{.includeAddress = true, .includeIdentity = true, .includePhoto = true};

} // namespace

TEST_F(ServiceTest, IdentityDataIsSplitByItsSizesAndFinishedOnlyWhenComplete)
{
    struct Case
    {
        const char* name;
        AppletFlags askedFor;
        IdentityData data;
        std::function<void(Message&)> spoil;
        std::string problem; // empty: accepted
    };
    const auto noPhoto = [] {
        IdentityData data = kPlain;
        data.photo.clear();
        return data;
    }();
    // The two cases without a photo send the same message and differ in the flags alone. kPlain's
    // address and photo are 7 bytes each, so "07" and "+7" name the right number and are refused
    // for their form. Its body is 26 bytes, and one byte more or less puts it on either side of
    // the sum.
    const Case cases[] = {
        {"plain, complete", kAskAll, kPlain, {}, ""},
        {"extended, complete", kAskAll, kExtended, {}, ""},
        {"photo not asked for and absent", {.includeAddress = true}, noPhoto, {}, ""},
        {"photo asked for and absent", kAskAll, noPhoto, {}, "the photo file asked for is empty"},
        {"body longer than the sizes", kAskAll, kPlain, [](Message& m) { m.body += "x"; },
         "the body is longer than the sizes add up to"},
        {"sizes beyond the body", kAskAll, kPlain, [](Message& m) { m.body.pop_back(); },
         "the sizes add up to more than the body"},
        {"size with a leading zero", kAskAll, kPlain,
         [](Message& m) {
             ReplaceLine(m, "X_APPLETPROTOCOL_ADDRESSFILESIZE",
                         "X_APPLETPROTOCOL_ADDRESSFILESIZE: 07");
         },
         "X_APPLETPROTOCOL_ADDRESSFILESIZE is not a size: \"07\""},
        {"size with a sign", kAskAll, kPlain,
         [](Message& m) {
             ReplaceLine(m, "X_APPLETPROTOCOL_PHOTOFILESIZE", "X_APPLETPROTOCOL_PHOTOFILESIZE: +7");
         },
         "X_APPLETPROTOCOL_PHOTOFILESIZE is not a size: \"+7\""},
        {"size line missing", kAskAll, kPlain,
         [](Message& m) { ReplaceLine(m, "X_APPLETPROTOCOL_ADDRESSFILESIZE", "X-Other: 1"); },
         "no X_APPLETPROTOCOL_ADDRESSFILESIZE"},
    };
    ServiceTestClient client = Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be in place before the hello that it answers. The flags change per case while the
        // connection stays, so the service has to keep serving after an error answer.
        service.SetHelloAnswer({.type = "IdentificationRequestMessage", .flags = c.askedFor});
        client.Exchange(HelloRequest());
        Message message = IdentityDataMessage(c.data);
        if (c.spoil)
            c.spoil(message);
        // Content-Length is counted from the spoilt body, so the HTTP framing stays right and only
        // the applet sizes disagree with it.
        const RawAnswer answer = client.Exchange(PostRequest(message.lines, message.body));

        const auto received = service.LastIdentityData();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->problem, c.problem);
        EXPECT_EQ(answer.Header("X-AppletProtocol-Type"),
                  c.problem.empty() ? "FinishedMessage" : "ErrorMessage");
        if (c.problem.empty()) {
            EXPECT_EQ(received->parts, c.data);
        }
    }
}

TEST_F(ServiceTest, FinishedAndRefusedAnswersCarryTheirConfiguredFlags)
{
    service.SetFinishedAnswer({.type = "FinishedMessage", .flags = {.removeCard = true}});
    service.SetRefusedAnswer({.type = "Refused", .flags = {.removeCard = true}});
    Message incomplete = IdentityDataMessage(kPlain);
    incomplete.body += "x";
    struct Case
    {
        const char* name;
        std::string request;
        std::string type;
    };
    const Case cases[] = {
        {"accepted",
         PostRequest(IdentityDataMessage(kPlain).lines, IdentityDataMessage(kPlain).body),
         "FinishedMessage"},
        {"refused", PostRequest(incomplete.lines, incomplete.body), "Refused"},
        {"unknown message", PostRequest({"X_APPLETPROTOCOL_TYPE: OtherMessage"}, ""), "Refused"},
    };
    ServiceTestClient client = Connect();
    client.Exchange(HelloRequest());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawAnswer answer = client.Exchange(c.request);
        // Comparing the whole list makes an extra protocol line fail as well as a missing one.
        EXPECT_EQ(ProtocolLines(answer),
                  (std::vector<std::string>{"X-AppletProtocol-Type: " + c.type,
                                            "X-AppletProtocol-RemoveCard: True"}));
    }
}

TEST_F(ServiceTest, HelloOfATargetGetsItsOwnAnswerAndAcceptedFilesAreKept)
{
    service.SetHelloAnswer({.type = "IdentificationRequestMessage", .flags = kAskAll});
    service.SetHelloAnswer("/applet/authenticate", {.type = "AuthenticationRequestMessage"});
    ServiceTestClient client = Connect();
    EXPECT_FALSE(service.LastAcceptedFiles());

    const RawAnswer authentication =
        client.Exchange(HelloRequest("identity-file", "/applet/authenticate"));
    EXPECT_EQ(authentication.Header("X-AppletProtocol-Type"), "AuthenticationRequestMessage");
    // No body was configured for this answer; it carries the challenge, which is read here before
    // another hello follows.
    EXPECT_EQ(authentication.body, service.LastChallenge());
    const RawAnswer common = client.Exchange(HelloRequest());
    EXPECT_EQ(common.Header("X-AppletProtocol-Type"), "IdentificationRequestMessage");

    const Message accepted = IdentityDataMessage(kPlain);
    client.Exchange(PostRequest(accepted.lines, accepted.body));
    // Its identity and photo differ from the accepted ones, so files kept from the refused message
    // would show in the comparison.
    Message refused = IdentityDataMessage(kExtended);
    refused.body += "x";
    client.Exchange(PostRequest(refused.lines, refused.body));
    const HolderFiles kept{kPlain.identity, kPlain.address, kPlain.photo};
    EXPECT_EQ(service.LastAcceptedFiles(), kept);
}
