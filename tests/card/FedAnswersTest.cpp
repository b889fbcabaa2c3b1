#include "ClassSmartCard.h"
#include "LogCapture.h"
#include "OneCardPcsc.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"

#include <QBuffer>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A card's answer to one command: the transmit result, and the bytes when it succeeded.
struct FedAnswer
{
    QByteArray bytes;
    LONG result = SCARD_S_SUCCESS;
};

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The one card answers each command from a table, and refuses the commands that the table
// does not know with 6A 82. Records the commands sent.
class FedPcsc : public OneCardPcsc
{
public:
    explicit FedPcsc(QMap<QString, FedAnswer> answers)
        : m_answers(std::move(answers))
    {}

    const QStringList& Commands() const { return m_commands; }

    LONG Transmit(SCARDHANDLE, const SCARD_IO_REQUEST*, const BYTE* command, DWORD commandLength,
                  BYTE* answer, DWORD& answerLength) override
    {
        const QByteArray sent(reinterpret_cast<const char*>(command),
                              static_cast<qsizetype>(commandLength));
        m_commands.append(QString::fromLatin1(sent.toHex(' ').toUpper()));
        const FedAnswer fed = m_answers.value(m_commands.last(), FedAnswer{Hex("6A82")});
        if (fed.result != SCARD_S_SUCCESS)
            return fed.result;
        if (static_cast<DWORD>(fed.bytes.size()) > answerLength)
            return SCARD_E_INSUFFICIENT_BUFFER;
        std::copy(fed.bytes.begin(), fed.bytes.end(), answer);
        answerLength = static_cast<DWORD>(fed.bytes.size());
        return SCARD_S_SUCCESS;
    }

private:
    QMap<QString, FedAnswer> m_answers;
    QStringList m_commands;
};

class FedAnswers : public ::testing::Test
{
protected:
    LogCapture m_log;
    RecordingOwner m_owner;
};

const QString SelectIdentity = QStringLiteral("00 A4 08 0C 06 3F 00 DF 01 40 31");
const QByteArray Step(255, 'a');
const QByteArray Completed = Hex("9000");

TEST_F(FedAnswers, TheFileReaderFollowsTheLengthTheCardAsksForAndDropsAFileTheCardWasLostIn)
{
    const struct
    {
        const char* name;
        QMap<QString, FedAnswer> answers;
        QStringList reads;
        QByteArray file;
        bool read = true;
    } cases[] = {
        // The 6C correction's Le stays for the read after it.
        {"length corrected",
         {{SelectIdentity, {Completed}},
          {"00 B0 00 00 FF", {Step + Completed}},
          {"00 B0 00 FF FF", {Hex("6C10")}},
          {"00 B0 00 FF 10", {QByteArray(16, 'b') + Completed}}},
         {"00 B0 00 00 FF", "00 B0 00 FF FF", "00 B0 00 FF 10", "00 B0 01 FE 10"},
         Step + QByteArray(16, 'b')},
        // A card pulled out mid-file: the bytes already read would pass for the whole file.
        {"card removed",
         {{SelectIdentity, {Completed}},
          {"00 B0 00 00 FF", {Step + Completed}},
          {"00 B0 00 FF FF", {{}, SCARD_W_REMOVED_CARD}}},
         {"00 B0 00 00 FF", "00 B0 00 FF FF"},
         {},
         false},
        // A card pulled out before its file was selected.
        {"removed before the selection",
         {{SelectIdentity, {{}, SCARD_W_REMOVED_CARD}}},
         {},
         {},
         false},
    };
    for (const auto& test : cases) {
        FedPcsc pcsc(test.answers);
        TSmartCard card(m_owner, pcsc);
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadWrite);
        EXPECT_EQ(card.ReadFile(EidFileKind::IdentityFile, stream).Answered(), test.read)
            << test.name;
        EXPECT_EQ(bytes, test.file) << test.name;
        EXPECT_EQ(pcsc.Commands(), QStringList{SelectIdentity} + test.reads) << test.name;
    }
}

TEST_F(FedAnswers, ThePaymentProbeStopsAtTheFirstApplicationWithAKeptRecord)
{
    const QString visaCredit = QStringLiteral("00 A4 04 00 07 A0 00 00 00 03 10 10");
    const QString visaElectron = QStringLiteral("00 A4 04 00 07 A0 00 00 00 03 20 10");
    const QByteArray record = Hex("707C") + QByteArray(124, 'r') + Completed;
    FedPcsc pcsc({
        // Present, but with no answer waiting: not taken.
        {visaCredit, {Completed}},
        {visaElectron, {Hex("6120")}},
        {"00 B2 01 0C 00", {Hex("6C7E")}},
        {"00 B2 01 0C 7E", {record}},
        // Of another form: not kept.
        {"00 B2 02 0C 00", {Hex("6C05")}},
        {"00 B2 02 0C 05", {Hex("7003AABBCC9000")}},
    });
    TSmartCard card(m_owner, pcsc);
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);

    EXPECT_TRUE(card.ReadPaymentCard(stream).Done());
    EXPECT_EQ(bytes, record);
    EXPECT_EQ(pcsc.Commands(),
              QStringList({visaCredit, visaElectron, "00 B2 00 0C 00", "00 B2 01 0C 00",
                           "00 B2 01 0C 7E", "00 B2 02 0C 00", "00 B2 02 0C 05", "00 B2 03 0C 00",
                           "00 B2 04 0C 00", "00 B2 05 0C 00"}));
}

// The records of a card that left midway would pass for all of its records.
TEST_F(FedAnswers, ThePaymentProbeKeepsNothingOfACardLostMidway)
{
    const QString maestro = QStringLiteral("00 A4 04 00 07 A0 00 00 00 04 30 60");
    FedPcsc pcsc({
        {maestro, {Hex("6120")}},
        {"00 B2 01 0C 00", {Hex("6C7E")}},
        {"00 B2 01 0C 7E", {Hex("707C") + QByteArray(124, 'r') + Completed}},
        {"00 B2 02 0C 00", {{}, SCARD_W_REMOVED_CARD}},
    });
    TSmartCard card(m_owner, pcsc);
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);

    EXPECT_FALSE(card.ReadPaymentCard(stream).Done());
    EXPECT_EQ(bytes, QByteArray());
    EXPECT_FALSE(pcsc.Commands().contains(QStringLiteral("00 B2 03 0C 00")));
    EXPECT_TRUE(m_log.Messages().contains(
        QStringLiteral("TryPaymentApplication-1 => 0x80100069: Card was removed")))
        << m_log.Messages().join('\n').toStdString();
}

} // namespace
