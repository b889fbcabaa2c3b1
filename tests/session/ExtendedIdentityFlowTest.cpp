// The second identity family's flow: three identity files, the extended message, and the
// authentication request it cannot take.
#include "ExtendedIdentityCard.h"
#include "ReadingTest.h"

namespace {

using Kind = RecordingWindow::Kind;
using Content = ExtendedIdentityCardContent;

// Readings of the second card family, with a service of their own for the suite. The base
// fixture's window records what is shown.
class ExtendedIdentity : public ReadingTest
{
protected:
    static void SetUpTestSuite() { StartService("127.0.0.21"); }

    void Insert(const Content& content)
    {
        card.Insert(std::make_unique<ExtendedIdentityCard>(content));
    }
};

// The expected text of a file, empty when the application lacks it, which is also how the message
// should carry a missing file. An unknown application makes at() throw.
std::string FileOf(const Content& content, const Bytes& application, std::uint16_t file)
{
    const auto& files = content.applications.at(application);
    const auto found = files.find(file);
    return found == files.end() ? std::string() : Text(found->second);
}

// The parameter is true when the two further identity files are missing from the card.
class ExtendedFiles : public ExtendedIdentity, public testing::WithParamInterface<bool>
{
};

TEST_P(ExtendedFiles, SendsTheExtendedMessageWithMissingIdentityMoreFilesEmpty)
{
    const bool moreFilesMissing = GetParam();
    Content content = Content::Sample();
    if (moreFilesMissing) {
        // Erased before the card is made from the content, so that the card and the expectations
        // from FileOf agree.
        content.applications.at(Content::ApplicationA).erase(Content::ExtendedIdentityMoreFile);
        content.applications.at(Content::ApplicationA).erase(Content::ExtendedIdentityMoreV2File);
    }
    Insert(content);
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(MessageTypes(), QStringList({"HelloMessage", "IdentityDataMessage"}));
    const auto data = service->LastIdentityData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->Accepted()) << data->problem;
    EXPECT_TRUE(data->parts.extended);
    const Bytes& a = Content::ApplicationA;
    EXPECT_EQ(data->parts.identity, FileOf(content, a, Content::ExtendedIdentityFile));
    EXPECT_EQ(data->parts.identityMore, FileOf(content, a, Content::ExtendedIdentityMoreFile));
    EXPECT_EQ(data->parts.identityMoreV2, FileOf(content, a, Content::ExtendedIdentityMoreV2File));
    EXPECT_EQ(data->parts.photo, FileOf(content, a, Content::ExtendedPhotoFile));
    // The address lies in the second application, the other files in the first.
    EXPECT_EQ(data->parts.address,
              FileOf(content, Content::ApplicationB, Content::ExtendedAddressFile));
    // FileOf gives an empty text for a missing file, so the comparisons above would also pass if
    // the sample had lost its further identity file. This makes sure it is there in the Present
    // case.
    EXPECT_EQ(moreFilesMissing, data->parts.identityMore.empty());
    EXPECT_EQ(window.Statuses(), QStringList({"WAIT_INSERT_CARD", "READING_CARD"}));
    EXPECT_EQ(window.Texts(Kind::Navigate), QStringList{TransactionPage()});
}

// Bool() runs the test with false and true, named Present and Missing.
INSTANTIATE_TEST_SUITE_P(IdentityMore, ExtendedFiles, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Missing" : "Present";
                         });

// The logged mode shows that the request arrived before the worker gave up. No PIN status appears
// and no data message follows the hello.
TEST_F(ExtendedIdentity, AuthenticationRequestEndsTheWorker)
{
    service->SetHelloAnswer({.type = std::string(kAuthenticationRequest)});
    Insert(Content::Sample());
    StartReading();
    ASSERT_TRUE(WaitForEnd());

    EXPECT_EQ(LogMessagesStartingWith(QStringLiteral("Mode = ")),
              QStringList{QStringLiteral("Mode = AuthenticationRequestMessage")});
    EXPECT_EQ(window.Texts(Kind::Progress).last(),
              QStringLiteral("Failed negociating with Quillarine Server"));
    EXPECT_EQ(window.Statuses(), QStringList({"WAIT_INSERT_CARD", "READING_CARD"}));
    EXPECT_EQ(MessageTypes(), QStringList{"HelloMessage"});
}

} // namespace
