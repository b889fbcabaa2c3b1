// The card models answered directly, command by command: the status words and lengths that
// the client's read loops and flows depend on.
#include "ExtendedIdentityCard.h"
#include "IdentityCard.h"
#include "PaymentCard.h"
#include "PinBlock.h"

#include <gtest/gtest.h>

namespace {

// Fills with multiples of 7 cut to a byte, so index 37 holds 259 - 256 = 3. As 7 is odd, 256 bytes
// pass before the pattern repeats, and a read from a slightly wrong offset gives different bytes.
Bytes Counting(std::size_t length)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

// The range must lie inside bytes, as nothing is checked here.
Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t length)
{
    return Bytes(bytes.begin() + offset, bytes.begin() + offset + length);
}

Bytes Answer(CardModel& card, std::string_view command)
{
    return card.Respond(Hex(command)).response;
}

const char* SelectIdentityFile = "00 A4 08 0C 06 3F 00 DF 01 40 31";
// The same eight bytes that PinBlock gives for "1234", after a header whose 08 is their length.
const char* RightPin = "00 20 00 01 08 24 12 34 FF FF FF FF FF";
const char* AuthenticationEnvironment = "00 22 41 B6 05 04 80 01 84 82";
// The length 21 is 33 in decimal: the outer 30 1F, nine bytes up to 1A, then 04 14 and its 20
// bytes.
const char* SignDigestInfo = "00 2A 9E 9A 21 30 1F 30 07 06 05 2B 0E 03 02 1A 04 14"
                             " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13";

// Each test gets a card of its own, so no selected file or verified PIN carries over. The identity
// file is swapped for 300 known bytes before the content is moved into the card; file is a member
// with an initializer and so is ready when the constructor body runs.
class IdentityCardTest : public ::testing::Test
{
protected:
    IdentityCardTest()
    {
        IdentityCardContent content = IdentityCardContent::Sample(QUILLARINE_PKI_DIR);
        content.files[IdentityCardContent::IdentityFile] = file;
        card = std::make_unique<IdentityCard>(std::move(content));
    }

    const Bytes file = Counting(300);
    std::unique_ptr<IdentityCard> card;
};

TEST(PinBlockTest, PacksDigitsAndFillsWithF)
{
    // The first half-byte is 2, the second the number of digits, then come the digits two to a
    // byte. Five digits leave half a byte, filled as 5F; fourteen fill the block with no F left.
    EXPECT_EQ(PinBlock("1234"), Hex("24 12 34 FF FF FF FF FF"));
    EXPECT_EQ(PinBlock("12345"), Hex("25 12 34 5F FF FF FF FF"));
    EXPECT_EQ(PinBlock("98765432109876"), Hex("2E 98 76 54 32 10 98 76"));
    // No digits, a character that is no digit, and fifteen digits, one more than the seven bytes
    // after the first can hold.
    for (const char* refused : {"", "12a4", "123456789012345"})
        EXPECT_THROW(PinBlock(refused), std::invalid_argument) << refused;
}

TEST_F(IdentityCardTest, ReadBinaryAnswersByOffsetAndLength)
{
    ASSERT_EQ(Answer(*card, SelectIdentityFile), Hex("90 00"));
    // The two bytes after B0 are the offset, the last one the length, where 00 means 256. The file
    // has 300 bytes: from 255 only 45 are left, so FF is answered with 6C 2D, and 2D then works.
    // Offset 01 2B is 299, the last byte; 01 2C is 300 and already outside. An offset with its top
    // bit set is refused as a parameter, and a command without a length as too short.
    const struct
    {
        const char* command;
        Bytes response;
    } cases[] = {
        {"00 B0 00 00 FF", Response(0x9000, Slice(file, 0, 255))},
        {"00 B0 00 00 00", Response(0x9000, Slice(file, 0, 256))},
        {"00 B0 00 FF FF", Hex("6C 2D")},
        {"00 B0 00 FF 2D", Response(0x9000, Slice(file, 255, 45))},
        {"00 B0 01 2B 01", Response(0x9000, Slice(file, 299, 1))},
        {"00 B0 01 2C 01", Hex("6B 00")},
        {"00 B0 7F FF FF", Hex("6B 00")},
        {"00 B0 80 00 01", Hex("6A 86")},
        {"00 B0 00 00", Hex("67 00")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(*card, c.command), c.response) << c.command;
}

TEST_F(IdentityCardTest, SelectFindsOnlyTheFilesTheCardHas)
{
    // The last three each change one thing in a path that works: the first file id, the parameter
    // 08, and the number of ids, which is two instead of three.
    const struct
    {
        const char* command;
        const char* response;
    } cases[] = {
        {"00 A4 08 0C 06 3F 00 DF 01 40 35", "90 00"},
        {"00 A4 08 0C 06 3F 00 DF 00 50 3C", "90 00"},
        // The sample card has no signing certificate.
        {"00 A4 08 0C 06 3F 00 DF 00 50 39", "6A 82"},
        {"00 A4 08 0C 06 3F 01 DF 01 40 31", "6A 82"},
        {"00 A4 04 0C 06 3F 00 DF 01 40 31", "6A 86"},
        {"00 A4 08 0C 04 3F 00 DF 01", "67 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(*card, c.command), Hex(c.response)) << c.command;
}

TEST_F(IdentityCardTest, ReadBinaryNeedsASelectedFile)
{
    EXPECT_EQ(Answer(*card, "00 B0 00 00 FF"), Hex("69 86"));
    ASSERT_EQ(Answer(*card, SelectIdentityFile), Hex("90 00"));
    // The file was selected just before, so the error that follows can only come from the reset.
    card->Reset();
    EXPECT_EQ(Answer(*card, "00 B0 00 00 FF"), Hex("69 86"));
}

TEST_F(IdentityCardTest, SignatureNeedsThePinThenTheEnvironment)
{
    // Neither PIN nor environment is there yet, and the PIN is what the card complains about
    // first.
    EXPECT_EQ(Answer(*card, SignDigestInfo), Hex("69 82"));
    ASSERT_EQ(Answer(*card, RightPin), Hex("90 00"));
    EXPECT_EQ(Answer(*card, SignDigestInfo), Hex("69 85"));
    // A refused environment is tried before the right one. 61 80 at the end announces 80 hex, that
    // is 128, bytes of signature to be fetched.
    EXPECT_EQ(Answer(*card, "00 22 41 B6 05 04 80 01 84 83"), Hex("6A 80"));
    ASSERT_EQ(Answer(*card, AuthenticationEnvironment), Hex("90 00"));
    EXPECT_EQ(Answer(*card, SignDigestInfo), Hex("61 80"));
}

TEST_F(IdentityCardTest, GetResponseGivesTheSignatureToTheNextCommandOnly)
{
    ASSERT_EQ(Answer(*card, RightPin), Hex("90 00"));
    ASSERT_EQ(Answer(*card, AuthenticationEnvironment), Hex("90 00"));
    ASSERT_EQ(Answer(*card, SignDigestInfo), Hex("61 80"));
    // Asking for the wrong length only names the right one; the signature is still there for the
    // next command.
    EXPECT_EQ(Answer(*card, "00 C0 00 00 40"), Hex("6C 80"));
    const Bytes signature = Answer(*card, "00 C0 00 00 80");
    // 128 bytes of signature and the two status bytes. The size is asserted first because Slice
    // would otherwise run past the end.
    ASSERT_EQ(signature.size(), 130u);
    EXPECT_EQ(Slice(signature, 128, 2), Hex("90 00"));
    // Fetched once; another command in between also drops it.
    EXPECT_EQ(Answer(*card, "00 C0 00 00 80"), Hex("69 85"));
    ASSERT_EQ(Answer(*card, SignDigestInfo), Hex("61 80"));
    ASSERT_EQ(Answer(*card, SelectIdentityFile), Hex("90 00"));
    EXPECT_EQ(Answer(*card, "00 C0 00 00 80"), Hex("69 85"));
}

TEST_F(IdentityCardTest, ResetForgetsTheVerifiedPin)
{
    ASSERT_EQ(Answer(*card, RightPin), Hex("90 00"));
    ASSERT_EQ(Answer(*card, AuthenticationEnvironment), Hex("90 00"));
    card->Reset();
    // The environment is set again so that the PIN is the only thing missing when the signature is
    // asked for.
    ASSERT_EQ(Answer(*card, AuthenticationEnvironment), Hex("90 00"));
    EXPECT_EQ(Answer(*card, SignDigestInfo), Hex("69 82"));
}

TEST_F(IdentityCardTest, UnknownAndMalformedCommands)
{
    // An unknown instruction, then a PIN command with another reference, then one with seven bytes
    // instead of eight: each has its own status word.
    EXPECT_EQ(Answer(*card, "00 84 00 00 08"), Hex("6D 00"));
    EXPECT_EQ(Answer(*card, "00 20 00 02 08 24 12 34 FF FF FF FF FF"), Hex("6A 86"));
    EXPECT_EQ(Answer(*card, "00 20 00 01 07 24 12 34 FF FF FF FF"), Hex("67 00"));
    // An Lc that promises more data than the command carries.
    EXPECT_EQ(Answer(*card, "00 A4 08 0C 06 3F 00"), Hex("67 00"));
}

TEST(ExtendedIdentityCardTest, FilesAreSelectedInsideTheCurrentApplication)
{
    const ExtendedIdentityCardContent content = ExtendedIdentityCardContent::Sample();
    // Taken from the same content that the card is built from, so the expected bytes are the
    // card's own.
    const Bytes identity =
        content.applications.at(ExtendedIdentityCardContent::ApplicationA).at(0x0201);
    ExtendedIdentityCard card(content);
    const char* selectA = "00 A4 04 0C 0C A0 00 00 02 43 00 13 00 00 00 01 01";
    const char* selectB = "00 A4 04 0C 0D A0 00 00 02 43 00 13 00 00 00 01 01 09";
    // The steps run in order on one card and depend on each other. File 02 01 is found only while
    // A is selected and 0A 02 only while B is; before either, nothing is found. The failed reads
    // in between differ too: without a file it is 69 86, while too long a read is answered with
    // the file's size.
    const struct
    {
        const char* command;
        Bytes response;
    } steps[] = {
        {"00 A4 02 0C 02 02 01", Hex("6A 82")},
        {"00 B0 00 00 10", Hex("69 86")},
        {selectA, Hex("90 00")},
        {"00 A4 02 0C 02 0A 02", Hex("6A 82")},
        {"00 A4 02 0C 02 02 01", Hex("90 00")},
        {"00 B0 00 00 FF", Response(StatusWord::CorrectLength(identity.size()))},
        {"00 B0 00 02 10", Response(0x9000, Slice(identity, 2, 16))},
        {"00 A4 04 0C 0C A0 00 00 02 43 00 13 00 00 00 01 02", Hex("6A 82")},
        {selectB, Hex("90 00")},
        {"00 A4 02 0C 02 02 01", Hex("6A 82")},
        {"00 A4 02 0C 02 0A 02", Hex("90 00")},
        {"00 A4 04 00 0C A0 00 00 02 43 00 13 00 00 00 01 01", Hex("6A 86")},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Answer(card, step.command), step.response) << step.command;
    card.Reset();
    // The reset drops the application, so a file that B offered before is no longer found.
    EXPECT_EQ(Answer(card, "00 A4 02 0C 02 0A 02"), Hex("6A 82"));
}

TEST(ExtendedIdentityCardTest, TheSampleFilesAreAllThere)
{
    // Kept in a variable of its own because the sample is a temporary, and the references below
    // must not outlive it.
    const auto applications = ExtendedIdentityCardContent::Sample().applications;
    const auto& a = applications.at(ExtendedIdentityCardContent::ApplicationA);
    const auto& b = applications.at(ExtendedIdentityCardContent::ApplicationB);
    // A failure prints the file id in decimal, 0x0201 as 513.
    for (std::uint16_t file : {0x0201, 0x0202, 0x0203, 0x0205})
        EXPECT_FALSE(a.at(file).empty()) << file;
    EXPECT_FALSE(b.at(0x0A02).empty());
    // The photo is a JPEG image.
    EXPECT_EQ(Slice(a.at(0x0202), 0, 3), Hex("FF D8 FF"));
}

TEST(PaymentCardTest, ApplicationsAnswerTheT0Way)
{
    PaymentCardContent content = PaymentCardContent::Sample();
    const Bytes visa = Hex("A0 00 00 00 03 10 10");
    const Bytes visaRecord = Hex("70 03 5A 01 42");
    content.applications.push_back({visa, {visaRecord, Hex("70 02 9F 08")}});
    // Passed without a move, since content is read again below for the expected record. The added
    // application went to the back, so front is still the sample's own.
    PaymentCard card(content);
    const Bytes maestroRecord = content.applications.front().records.front();
    // Order matters here as well, because records are read from the application selected last. A
    // select answers 61 10, as 16 bytes wait: 6F 0E and the 14 bytes it counts. Record lengths
    // must be exact: the first record has 126 bytes, so 00 and 7D both get 6C 7E, and only 7E
    // reads it. The second record of the added application has four bytes, hence 6C 04.
    const struct
    {
        const char* command;
        Bytes response;
    } steps[] = {
        {"00 B2 01 0C 00", Hex("69 85")},
        {"00 A4 04 00 07 A0 00 00 00 04 10 10", Hex("6A 82")},
        {"00 A4 04 00 07 A0 00 00 00 04 30 60", Hex("61 10")},
        {"00 C0 00 00 10", Hex("6F 0E 84 07 A0 00 00 00 04 30 60 A5 03 87 01 01 90 00")},
        {"00 B2 00 0C 00", Hex("6A 83")},
        {"00 B2 01 0C 00", Hex("6C 7E")},
        {"00 B2 01 0C 7D", Hex("6C 7E")},
        {"00 B2 01 0C 7E", Response(0x9000, maestroRecord)},
        {"00 B2 02 0C 00", Hex("6A 83")},
        {"00 B2 01 14 00", Hex("6A 86")},
        {"00 A4 04 00 07 A0 00 00 00 03 10 10", Hex("61 10")},
        {"00 B2 01 0C 05", Response(0x9000, visaRecord)},
        {"00 B2 02 0C 00", Hex("6C 04")},
    };
    for (const auto& step : steps)
        EXPECT_EQ(Answer(card, step.command), step.response) << step.command;
}

TEST(PaymentCardTest, TheSampleRecordIsTheKeptForm)
{
    const PaymentCardContent content = PaymentCardContent::Sample();
    ASSERT_EQ(content.applications.size(), 1u);
    EXPECT_EQ(content.applications[0].aid, PaymentCardContent::MaestroAid);
    const Bytes record = content.applications[0].records.at(0);
    ASSERT_EQ(record.size(), 126u);
    // 7C is 124, the length of what follows, which with these two bytes makes the 126 above.
    EXPECT_EQ(Slice(record, 0, 2), Hex("70 7C"));
}

} // namespace
