/*
 * Reads card files through TSmartCard::ReadFile and compares both the bytes that reach the stream
 * and the commands the card saw. A read selects the file, by path or inside its application, and
 * then asks for 255 bytes at a time, with the offset in P1-P2, until the card refuses. A refused
 * file still counts as answered and just gives no bytes; only a missing card or an answer too
 * short for a status word gives false. Plain and extended cards serve the normal cases, scripted
 * ones the answers a normal card would not give.
 */
#include "CardBytes.h"
#include "CardInReader.h"
#include "CardPresence.h"
#include "ClassSmartCard.h"
#include "ExtendedIdentityCard.h"
#include "IdentityCard.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"
#include "ScriptedCard.h"
#include "VirtualCard.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

const QString SelectIdentity = QStringLiteral("00 A4 08 0C 06 3F 00 DF 01 40 31");

// A file of the given length whose bytes tell their offsets apart.
Bytes FileOf(int length)
{
    Bytes content(static_cast<std::size_t>(length));
    // 251 is smaller than the read step and does not divide it, so neighbouring steps start with
    // different bytes: offset 255 holds 4, offset 510 holds 8. A step that is repeated, lost or
    // misplaced therefore changes the content.
    for (int offset = 0; offset < length; ++offset)
        content[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(offset % 251);
    return content;
}

std::unique_ptr<CardModel> IdentityCardWith(int identityLength)
{
    IdentityCardContent content;
    content.files[IdentityCardContent::IdentityFile] = FileOf(identityLength);
    return std::make_unique<IdentityCard>(content);
}

class SmartCardRead : public ::testing::Test
{
protected:
    // Reads the file into a fresh stream; the stream's bytes.
    QByteArray Read(EidFileKind kind, bool expectedResult = true)
    {
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadWrite);
        EXPECT_EQ(m_card.ReadFile(kind, stream).Answered(), expectedResult);
        return bytes;
    }

    LogCapture m_log;
    RecordingOwner m_owner;
    TSmartCard m_card{m_owner};
};

TEST_F(SmartCardRead, FilesAreReadInStepsOf255UntilTheCardRefuses)
{
    // The offset grows by 255 after every read, even a short one, and a corrected length stays in
    // use. With 300 bytes, the read at 255 is refused for its length, repeated with 2D (45), and
    // followed by one at 01 FE (510), still with 2D, which is past the end and stops the loop.
    // Multiples of 255 need no correction, and an empty file is refused at the first read.
    const struct
    {
        int length;
        QStringList reads;
    } cases[] = {
        {0, {"00 B0 00 00 FF"}},
        {254, {"00 B0 00 00 FF", "00 B0 00 00 FE", "00 B0 00 FF FE"}},
        {255, {"00 B0 00 00 FF", "00 B0 00 FF FF"}},
        {300, {"00 B0 00 00 FF", "00 B0 00 FF FF", "00 B0 00 FF 2D", "00 B0 01 FE 2D"}},
        {510, {"00 B0 00 00 FF", "00 B0 00 FF FF", "00 B0 01 FE FF"}},
    };
    for (const auto& test : cases) {
        CardInReader inserted(IdentityCardWith(test.length));
        EXPECT_EQ(Read(EidFileKind::IdentityFile), ToByteArray(FileOf(test.length))) << test.length;
        EXPECT_EQ(inserted.Commands(), QStringList{SelectIdentity} + test.reads) << test.length;
    }
}

TEST_F(SmartCardRead, APhotoOfThreeKilobytesComesWhole)
{
    IdentityCardContent content;
    content.files[IdentityCardContent::PhotoFile] = FileOf(3072);
    CardInReader inserted(std::make_unique<IdentityCard>(content));

    EXPECT_EQ(Read(EidFileKind::PhotoFile), ToByteArray(FileOf(3072)));

    // Twelve reads of 255 bytes, the last 12 bytes after a length correction, and the
    // refused read past the end.
    QStringList expected{QStringLiteral("00 A4 08 0C 06 3F 00 DF 01 40 35")};
    // The high byte of the offset goes into P1 and the low byte into P2: the last round, 2805,
    // gives 0A F5. arg() writes hex in lower case, hence toUpper.
    for (int offset = 0; offset < 12 * 255; offset += 255)
        expected << QStringLiteral("00 B0 %1 %2 FF")
                        .arg(offset >> 8, 2, 16, QLatin1Char('0'))
                        .arg(offset & 0xFF, 2, 16, QLatin1Char('0'))
                        .toUpper();
    // 0B F4 is 3060, where 12 bytes (0C) of the 3072 are left; 0C F3 is 3315, one full step
    // further.
    expected << "00 B0 0B F4 FF"
             << "00 B0 0B F4 0C"
             << "00 B0 0C F3 0C";
    EXPECT_EQ(inserted.Commands(), expected);
}

TEST_F(SmartCardRead, ARefusedSelectIsLoggedWithItsStatusWordAndReadsNothing)
{
    CardInReader inserted(std::make_unique<IdentityCard>(IdentityCardContent{}));
    // The default content has no address file, so the card refuses the SELECT. That is still an
    // answer, and Read expects it as one.
    EXPECT_EQ(Read(EidFileKind::AddressFile), QByteArray());
    EXPECT_EQ(inserted.Commands(), QStringList({"00 A4 08 0C 06 3F 00 DF 01 40 33"}));
    const QStringList messages = m_log.Messages();
    EXPECT_TRUE(messages.contains("eIDSelectFile-1 => 0x00000000: Success"))
        << messages.join('\n').toStdString();
    // The transfer itself succeeded, hence the zero code; the refusal is in the two answer bytes,
    // 6A 82, each logged as eight digits.
    EXPECT_TRUE(
        messages.contains("Fatal: Unable to read card: 00000000 - 0000006A 00000082 size=2"))
        << messages.join('\n').toStdString();
}

TEST_F(SmartCardRead, ApplicationFilesAreSelectedInsideTheirApplication)
{
    ExtendedIdentityCardContent content;
    content.applications[ExtendedIdentityCardContent::ApplicationA]
                        [ExtendedIdentityCardContent::ExtendedIdentityFile] = FileOf(300);
    content.applications[ExtendedIdentityCardContent::ApplicationB]
                        [ExtendedIdentityCardContent::ExtendedAddressFile] = FileOf(100);
    CardInReader inserted(std::make_unique<ExtendedIdentityCard>(content));

    EXPECT_EQ(Read(EidFileKind::ExtendedIdentityFile), ToByteArray(FileOf(300)));
    // Only the two selects are compared, since the content above already proves the reads. The
    // application's name is 12 bytes (0C) here; the one below has a further 09 and so 13 (0D).
    EXPECT_EQ(inserted.Commands().mid(0, 2),
              QStringList(
                  {"00 A4 04 0C 0C A0 00 00 02 43 00 13 00 00 00 01 01", "00 A4 02 0C 02 02 01"}));
    // Starts the list afresh, so that the first two commands are again the selects.
    inserted.Card().ClearExchanges();
    EXPECT_EQ(Read(EidFileKind::ExtendedAddressFile), ToByteArray(FileOf(100)));
    EXPECT_EQ(inserted.Commands().mid(0, 2),
              QStringList({"00 A4 04 0C 0D A0 00 00 02 43 00 13 00 00 00 01 01 09",
                           "00 A4 02 0C 02 0A 02"}));
}

TEST_F(SmartCardRead, ARefusedApplicationSelectSendsNoFileSelect)
{
    // The rule catches application selects of either name length; a file select starts with 00 A4
    // 02 and would pass through to the card and show up in the commands.
    CardInReader inserted(std::make_unique<ScriptedCard>(
        std::make_unique<ExtendedIdentityCard>(ExtendedIdentityCardContent::Sample()),
        std::vector{ScriptRule::AnswerWith("00 A4 04 0C ...", "6A 86")}));
    for (int code = 10; code <= 14; ++code) {
        // A capture for each round, so that the message of an earlier file cannot satisfy the
        // check.
        const LogCapture log;
        inserted.Card().ClearExchanges();
        EXPECT_EQ(Read(static_cast<EidFileKind>(code)), QByteArray()) << code;
        const QStringList commands = inserted.Commands();
        ASSERT_EQ(commands.size(), 1) << code;
        EXPECT_TRUE(commands[0].startsWith("00 A4 04 0C")) << code;
        EXPECT_TRUE(log.Messages().contains(
            "Fatal: Unable to read card: 00000000 - 0000006A 00000086 size=2"))
            << code;
    }
}

TEST_F(SmartCardRead, TheReadLoopEndsWhateverTheCardAnswers)
{
    const std::string fullStep = ToHex(FileOf(255)) + " 90 00";
    // Answers include their status word. In the endless case 129 reads run from offset 0 to 128 *
    // 255 = 0x7F80; the next would be 0x807F, and the top bit of P1 no longer belongs to the
    // offset in READ BINARY.
    const struct
    {
        const char* name;
        std::string answer;
        int reads;
        int streamLength;
        QString lastRead;
        bool read = true;
    } cases[] = {
        // Asks for another length at every read: one correction, then the loop gives up.
        {"length asked again", "6C 10", 2, 0, "00 B0 00 00 10"},
        // Too short for a status word: what a card that has left the reader gives.
        {"one byte", "90", 1, 0, "00 B0 00 00 FF", false},
        // A warning keeps the data and ends the file.
        {"warning", "AA BB 90 01", 1, 2, "00 B0 00 00 FF"},
        // Never refuses: the reads stop at the last offset that P1-P2 can carry, 0x7F80.
        {"endless file", fullStep, 129, 129 * 255, "00 B0 7F 80 FF"},
    };
    for (const auto& test : cases) {
        CardInReader inserted(std::make_unique<ScriptedCard>(
            IdentityCardWith(10), std::vector{ScriptRule::AnswerWith("00 B0 ...", test.answer)}));
        // The ten bytes of the real file never show up, because the script answers every read;
        // only the SELECT reaches the card inside.
        EXPECT_EQ(Read(EidFileKind::IdentityFile, test.read).size(), test.streamLength)
            << test.name;
        const QStringList commands = inserted.Commands();
        EXPECT_EQ(commands.size(), 1 + test.reads) << test.name;
        EXPECT_EQ(commands.value(1), "00 B0 00 00 FF") << test.name;
        // The SELECT is entry 0, so read number n is entry n. value() gives an empty string when
        // there were too few commands, which fails the comparison instead of stopping the program.
        EXPECT_EQ(commands.value(test.reads), test.lastRead) << test.name;
    }
}

TEST_F(SmartCardRead, ACardInsertedWithinTheSecondAfterTheFirstLookIsRead)
{
    VirtualCard card(IdentityCardWith(300));
    // Inserted as the read lists the readers, just before its first look at the reader;
    // the daemon takes longer than that to notice a card.
    m_owner.OnHandOver([&] {
        if (!card.IsInserted())
            card.Insert(0);
    });
    EXPECT_EQ(Read(EidFileKind::IdentityFile), ToByteArray(FileOf(300)));
    card.Remove();
    // Waits until the daemon has noticed the removal, so that the next test finds the slot empty.
    EXPECT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
}

TEST_F(SmartCardRead, NoCardMeansFalseAndNothingRead)
{
    EXPECT_EQ(Read(EidFileKind::IdentityFile, false), QByteArray());
    // An empty reader is an ordinary result and must not be logged like a card that cannot be
    // connected to.
    EXPECT_FALSE(m_log.Messages().contains("Fatal: Unable to connect to Card"));
}

} // namespace
