// The payment card's flow: its records stand in for the identity file, the service decides.
#include "PaymentCard.h"
#include "ReadingTest.h"

#include <QtTest/QTest>

namespace {

using Kind = RecordingWindow::Kind;

// Gives every test an identification request without flags, so no address, photo or removal is
// asked for unless a test sets an answer of its own.
class Payment : public ReadingTest
{
protected:
    static void SetUpTestSuite() { StartService("127.0.0.21"); }

    void SetUp() override
    {
        // The base must run first: it puts the default hello answer back and would overwrite the
        // one set below.
        ReadingTest::SetUp();
        service->SetHelloAnswer({.type = std::string(kIdentificationRequest)});
    }

    void Insert(const PaymentCardContent& content)
    {
        card.Insert(std::make_unique<PaymentCard>(content));
    }
};

TEST_F(Payment, CardWithoutApplicationIsStillAnnouncedThenRejectedUntilTakenOut)
{
    PaymentCardContent content = PaymentCardContent::Sample();
    content.applications.clear();
    std::vector<RecordedRequest> requestsAtRejection;
    // The requests are copied when INVALID_CARD reaches the window. Finding the hello in that copy
    // proves that it went out before the rejection, which a look at the end could not show.
    window.OnEntry([&](const RecordingWindow::Entry& entry) {
        if (entry.text.contains(QStringLiteral("INVALID_CARD")))
            requestsAtRejection = service->Requests();
    });
    Insert(content);
    StartReading();
    ASSERT_TRUE(WaitFor([&] {
        return window.Texts(Kind::Progress)
            .contains(QStringLiteral("Invalid card (ATR: 3B67000000000000009000)"));
    }));

    ASSERT_EQ(requestsAtRejection.size(), 1u);
    EXPECT_EQ(MessageType(requestsAtRejection.front()), "HelloMessage");
    // With no application there is no record to stand in for the identity, so the hello goes out
    // with an empty body.
    EXPECT_EQ(requestsAtRejection.front().body, "");
    EXPECT_EQ(window.Statuses(), QStringList({"WAIT_INSERT_CARD", "INVALID_CARD"}));

    // The rejection lasts while the card stays in: the next WAIT_INSERT_CARD comes only after the
    // removal.
    card.Remove();
    ASSERT_TRUE(WaitForStatusCount(3));
    EXPECT_EQ(window.Statuses().last(), QStringLiteral("WAIT_INSERT_CARD"));
}

// The finished answer sets removeCard, yet the page must open while the card is still in the
// reader: this flow does not act on the flag.
TEST_F(Payment, FinishedIdentificationOpensThePageWithoutWaitingForRemoval)
{
    service->SetFinishedAnswer({.type = std::string(kFinished), .flags = {.removeCard = true}});
    const PaymentCardContent content = PaymentCardContent::Sample();
    Insert(content);
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(MessageTypes(), QStringList({"HelloMessage", "IdentityDataMessage"}));
    const auto data = service->LastIdentityData();
    ASSERT_TRUE(data);
    // The record as the card answered it, status word included.
    EXPECT_EQ(data->parts.identity,
              Text(Concat({content.applications.front().records.front(), Hex("90 00")})));
    // The first request is the hello, so the record is read before it and the same bytes go out
    // twice.
    EXPECT_EQ(service->Requests().front().body, data->parts.identity);
    EXPECT_EQ(data->parts.address, "");
    EXPECT_EQ(data->parts.photo, "");
    // Unlike the identity card's flow, this one announces no READING_CARD.
    EXPECT_EQ(window.Statuses(), QStringList{"WAIT_INSERT_CARD"});
    EXPECT_EQ(window.Texts(Kind::Navigate), QStringList{TransactionPage()});
    EXPECT_FALSE(window.Texts(Kind::Progress).contains(QStringLiteral("Mode is Identification")));
}

TEST_F(Payment, RefusedIdentificationWaitsSilentlyForTheCardsRemoval)
{
    service->SetRefusedAnswer({.type = "ErrorMessage", .flags = {.removeCard = true}});
    service->SetHelloAnswer(
        {.type = std::string(kIdentificationRequest), .flags = {.includeAddress = true}});
    Insert(PaymentCardContent::Sample());
    StartReading();
    // Two requests mean that the hello and the data have both arrived; the refusal is the answer
    // to the second.
    ASSERT_TRUE(WaitFor([] { return service->Requests().size() >= 2; }));
    // Leaves time for a stray status or a repeated message to show up before the lists are
    // compared.
    QTest::qWait(800);
    EXPECT_EQ(window.Statuses(), QStringList{"WAIT_INSERT_CARD"});
    EXPECT_EQ(MessageTypes(), QStringList({"HelloMessage", "IdentityDataMessage"}));

    // Only the removal starts a new cycle, seen as a second WAIT_INSERT_CARD with nothing in
    // between.
    card.Remove();
    ASSERT_TRUE(WaitForStatusCount(2));
    EXPECT_EQ(window.Statuses(), QStringList({"WAIT_INSERT_CARD", "WAIT_INSERT_CARD"}));
    EXPECT_TRUE(window.Texts(Kind::Navigate).isEmpty());
}

} // namespace
