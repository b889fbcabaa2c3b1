// The identity card's identification against the service counterpart: what is read and sent
// for each hello answer, the card's removal before the sending, incomplete data and answers
// the flow cannot take.
#include "IdentityCard.h"
#include "ReadingTest.h"

#include <QtTest/QTest>

namespace {

using Kind = RecordingWindow::Kind;

// Adds an identity card to ReadingTest's service, window and controller. The two parameterised
// suites below derive from it and are suites of their own, so each starts the service again on the
// same address; that works because ReadingTest stops it when a suite ends.
class Identification : public ReadingTest
{
protected:
    static void SetUpTestSuite() { StartService("127.0.0.21"); }

    static IdentityCardContent Sample() { return IdentityCardContent::Sample(PkiFolder()); }
    // The card is built from the content, which the test keeps to compare sizes and bytes with
    // what the service received.
    void Insert(const IdentityCardContent& content)
    {
        card.Insert(std::make_unique<IdentityCard>(content));
    }
};

TEST_F(Identification, ShowsEachStepAndPostsWithTheReadingsCookieAndNavigator)
{
    const IdentityCardContent content = Sample();
    Insert(content);
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    const QString reader = InProcessReader::ReaderName();
    const QString address =
        QString::number(content.files.at(IdentityCardContent::AddressFile).size());
    const QString identity =
        QString::number(content.files.at(IdentityCardContent::IdentityFile).size());
    QStringList progress = window.Texts(Kind::Progress);
    progress.removeDuplicates();
    EXPECT_EQ(progress, QStringList({
                            QStringLiteral("Waiting for card in: ") + reader,
                            QStringLiteral("Stopped waiting in: ") + reader,
                            QStringLiteral("Analyzing Card in: ") + reader,
                            QStringLiteral("Negociating with Quillarine Server ") +
                                QString::fromStdString(service->Url("/applet/eid")),
                            QStringLiteral("Mode is Identification"),
                            QStringLiteral("Reading Address"),
                            QStringLiteral("Synching user with Quillarine (Address: ") + address +
                                QStringLiteral(", Identity: ") + identity + QStringLiteral(")"),
                            QStringLiteral("Reading Picture"),
                            QStringLiteral("Synching user with Quillarine"),
                            QStringLiteral("Opening transaction"),
                        }));
    EXPECT_EQ(window.Texts(Kind::Script).value(0),
              QString::fromLatin1(R"(status("status", "WAIT_INSERT_CARD");)"));
    EXPECT_EQ(LogMessagesStartingWith(QStringLiteral("navigate to ")),
              QStringList{QStringLiteral("navigate to ") + TransactionPage()});
    // The card seen brings the window to the front.
    EXPECT_GE(window.Raises(), 1);

    const std::vector<RecordedRequest> requests = service->Requests();
    ASSERT_FALSE(requests.empty());
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.Target(), "/applet/eid");
        EXPECT_EQ(request.Header("Cookie"), "session=17");
        EXPECT_EQ(request.Header("User-Agent"), "Quillarine Client");
    }
}

// One combination of flags in the hello answer and what must follow from it: the files selected on
// the card, in order, and whether the address and photo parts arrive filled or empty.
struct FilesCase
{
    const char* name;
    AppletFlags flags;
    QStringList selected;
    bool address;
    bool photo;
};

class IdentificationFiles : public Identification, public testing::WithParamInterface<FilesCase>
{
};

// The flags of the hello answer choose the files. With includePhoto alone the card sees 4031 and
// then 4035, and the message carries the identity and the photo with an empty address.
TEST_P(IdentificationFiles, SendsExactlyTheFilesReadAndOpensTheTransactionPage)
{
    const FilesCase& files = GetParam();
    service->SetHelloAnswer({.type = std::string(kIdentificationRequest), .flags = files.flags});
    const IdentityCardContent content = Sample();
    Insert(content);
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    // 4031 is expected in every case, even in "Neither", where includeIdentity is not set: the
    // identity file is read whatever the flags say.
    EXPECT_EQ(card.SelectedFiles(), files.selected);
    EXPECT_EQ(MessageTypes(), QStringList({"HelloMessage", "IdentityDataMessage"}));
    const auto data = service->LastIdentityData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Accepted()) << data->problem;
    EXPECT_FALSE(data->parts.extended);
    EXPECT_EQ(data->parts.identity, Text(content.files.at(IdentityCardContent::IdentityFile)));
    // A part that was not asked for must come as an empty text, so reading or sending too much
    // fails here as well.
    EXPECT_EQ(data->parts.address,
              files.address ? Text(content.files.at(IdentityCardContent::AddressFile)) : "");
    EXPECT_EQ(data->parts.photo,
              files.photo ? Text(content.files.at(IdentityCardContent::PhotoFile)) : "");
    // The whole list is compared: with removeCard unset, no WAIT_REMOVE_CARD may appear between
    // the reading and the page.
    EXPECT_EQ(window.Statuses(), QStringList({"WAIT_INSERT_CARD", "READING_CARD"}));
    EXPECT_EQ(window.Texts(Kind::Navigate), QStringList{TransactionPage()});
}

INSTANTIATE_TEST_SUITE_P(
    Flags, IdentificationFiles,
    testing::Values(
        FilesCase{"AddressAndPhoto",
                  {.includeAddress = true, .includeIdentity = true, .includePhoto = true},
                  {"4031", "4033", "4035"},
                  true,
                  true},
        FilesCase{"Neither", {}, {"4031"}, false, false},
        FilesCase{"PhotoOnly", {.includePhoto = true}, {"4031", "4035"}, false, true}),
    [](const testing::TestParamInfo<FilesCase>& info) { return info.param.name; });

// With removeCard set, the data read is held back until the card is out. The test therefore checks
// the service twice, before and after card.Remove().
TEST_F(Identification, SendsOnlyOnceTheCardHasLeftTheReader)
{
    service->SetHelloAnswer(
        {.type = std::string(kIdentificationRequest),
         .flags = {.includeAddress = true, .includeIdentity = true, .removeCard = true}});
    Insert(Sample());
    StartReading();
    ASSERT_TRUE(WaitFor([&] { return window.Statuses().contains("WAIT_REMOVE_CARD"); }));
    // A message sent too early needs time to arrive. Checked right after the status, the list
    // could still be short merely because the sending had not happened yet; the wait also lets
    // navigation reach the window.
    QTest::qWait(800);
    EXPECT_EQ(MessageTypes(), QStringList{"HelloMessage"});
    EXPECT_TRUE(window.Texts(Kind::Navigate).isEmpty());

    card.Remove();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(MessageTypes(), QStringList({"HelloMessage", "IdentityDataMessage"}));
    EXPECT_EQ(window.Statuses(),
              QStringList({"WAIT_INSERT_CARD", "READING_CARD", "WAIT_REMOVE_CARD"}));
    EXPECT_EQ(window.Texts(Kind::Navigate), QStringList{TransactionPage()});
}

// Cancelling ends the wait for the removal with the card still in the reader. The data already
// read must be dropped, which leaves the hello as the only message.
TEST_F(Identification, CancelledWhileWaitingForRemovalSendsNothing)
{
    service->SetHelloAnswer({.type = std::string(kIdentificationRequest),
                             .flags = {.includeIdentity = true, .removeCard = true}});
    Insert(Sample());
    StartReading();
    ASSERT_TRUE(WaitFor([&] { return window.Statuses().contains("WAIT_REMOVE_CARD"); }));

    controller.CancelReading();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(MessageTypes(), QStringList{"HelloMessage"});
    EXPECT_TRUE(window.Texts(Kind::Navigate).isEmpty());
}

// The service asked for the photo, and the card has none.
TEST_F(Identification, IncompleteDataSendsNothingAndWaitsForTheNextCard)
{
    IdentityCardContent content = Sample();
    // Only this test's copy of the sample loses the photo; the default hello answer still asks for
    // it.
    content.files.erase(IdentityCardContent::PhotoFile);
    Insert(content);
    StartReading();
    // The reading does not end here, so WaitForEnd would run into its time limit. The third status
    // marks the start of the next cycle, and TearDown cancels the reading afterwards.
    ASSERT_TRUE(WaitForStatusCount(3));

    // The reading goes on while the checks run and may add statuses, so only the first three are
    // compared.
    EXPECT_EQ(window.Statuses().mid(0, 3),
              QStringList({"WAIT_INSERT_CARD", "READING_CARD", "WAIT_INSERT_CARD"}));
    EXPECT_TRUE(controller.IsReading());
    // Just the data messages are looked for, not the whole list, since a further cycle may send
    // another hello.
    EXPECT_EQ(MessageTypes().filter(QStringLiteral("IdentityDataMessage")), QStringList());
    EXPECT_TRUE(window.Texts(Kind::Navigate).isEmpty());
}

// The parameter is the type that the hello answer carries.
class UnexpectedAnswer : public Identification, public testing::WithParamInterface<const char*>
{
};

// A type the flow does not know ends the reading by itself, with the card still inserted and no
// further status for the page. The failure shows only in the last progress text and in the log.
TEST_P(UnexpectedAnswer, EndsTheWorkerWithTheTypeAndHeadersLoggedAndNoStatus)
{
    const std::string type = GetParam();
    service->SetHelloAnswer({.type = type, .body = "challenge"});
    Insert(Sample());
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(window.Statuses(), QStringList({"WAIT_INSERT_CARD", "READING_CARD"}));
    EXPECT_EQ(window.Texts(Kind::Progress).last(),
              QStringLiteral("Failed negociating with Quillarine Server"));
    // The log trims the line: an empty type leaves "Mode =".
    EXPECT_EQ(LogMessagesStartingWith(QStringLiteral("Mode =")),
              QStringList{(QStringLiteral("Mode = ") + QString::fromStdString(type)).trimmed()});
    // The answer's headers are logged in a single message, with each line break written as the
    // characters \r\n; the doubled backslashes in the expected texts stand for those characters.
    const QStringList headers = LogMessagesStartingWith(QStringLiteral("Headers = "));
    ASSERT_EQ(headers.size(), 1);
    EXPECT_TRUE(headers.first().startsWith(QStringLiteral("Headers = HTTP/1.1 200")))
        << headers.first().toStdString();
    // The header line is only looked for when there is a type to find in it.
    if (!type.empty()) {
        EXPECT_TRUE(headers.first().contains(QStringLiteral("\\r\\nX-AppletProtocol-Type=") +
                                             QString::fromStdString(type) +
                                             QStringLiteral("\\r\\n")))
            << headers.first().toStdString();
    }
    // The identity file is read before the hello is answered, so it is selected even here; the
    // address and photo files would only follow an accepted answer.
    EXPECT_EQ(card.SelectedFiles(), QStringList{"4031"});
    EXPECT_EQ(MessageTypes(), QStringList{"HelloMessage"});
    EXPECT_TRUE(window.Texts(Kind::Navigate).isEmpty());
}

// The empty type takes the other branch of the test: "Mode =" without a value in the log, and no
// check of the type header.
INSTANTIATE_TEST_SUITE_P(Types, UnexpectedAnswer,
                         testing::Values("ErrorMessage", "identificationRequestMessage", ""));

} // namespace
