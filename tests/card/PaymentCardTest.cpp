#include "PaymentCard.h"
#include "CardBytes.h"
#include "CardInReader.h"
#include "ClassSmartCard.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"
#include "ScriptedCard.h"
#include "VirtualCard.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

const Bytes VisaCredit = Hex("A0 00 00 00 03 10 10");
const Bytes Maestro = PaymentCardContent::MaestroAid;

// A record template of the given tag and length byte, filled up to 126 bytes.
Bytes Record(const char* header, std::uint8_t fill)
{
    Bytes record = Hex(header);
    // The two header bytes count towards the 126, so 124 bytes of fill follow. That is 7C in
    // hexadecimal, the length byte of a well-formed record.
    record.resize(126, fill);
    return record;
}

// The form in which a kept record lands in the stream: 126 bytes and the status word 90 00, 128 in
// all.
QByteArray WithStatusOk(const Bytes& record)
{
    return ToByteArray(record) + QByteArray::fromHex("9000");
}

std::unique_ptr<CardModel> PaymentCardWith(std::vector<PaymentApplication> applications)
{
    PaymentCardContent content;
    content.applications = std::move(applications);
    return std::make_unique<PaymentCard>(content);
}

class PaymentCardRead : public ::testing::Test
{
protected:
    QByteArray Read(bool expectedResult)
    {
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadWrite);
        EXPECT_EQ(m_card.ReadPaymentCard(stream).Done(), expectedResult);
        return bytes;
    }

    LogCapture m_log;
    RecordingOwner m_owner;
    TSmartCard m_card{m_owner};
};

TEST_F(PaymentCardRead, ARecordAskedWithItsCorrectedLengthIsKeptWithItsStatusWord)
{
    const Bytes record = Record("70 7C", 0x11);
    CardInReader inserted(PaymentCardWith({{Maestro, {record}}}));
    const QByteArray stream = Read(true);
    EXPECT_EQ(stream.size(), 128);
    EXPECT_EQ(stream, WithStatusOk(record));

    const QStringList commands = inserted.Commands();
    const qsizetype select = commands.indexOf("00 A4 04 00 07 A0 00 00 00 04 30 60");
    // Maestro is the ninth application of the list; the eight before it are refused.
    EXPECT_EQ(select, 8);
    // Record 0 is asked for with length 00, then record 1 likewise; the repeat for record 1
    // carries 7E, which is 126, the full length of the record.
    EXPECT_EQ(commands.mid(select + 1, 3),
              QStringList({"00 B2 00 0C 00", "00 B2 01 0C 00", "00 B2 01 0C 7E"}));
    // Every record number is tried, also after the one kept.
    EXPECT_EQ(commands.filter("00 B2 05 0C 00").size(), 1);
}

TEST_F(PaymentCardRead, RecordsOfAnotherFormAreNotKept)
{
    // One departure at a time from "70 7C": two wrong length bytes, then a wrong tag with the
    // right length.
    for (const char* header : {"70 81", "70 5A", "71 7C"}) {
        CardInReader inserted(PaymentCardWith({{Maestro, {Record(header, 0x22)}}}));
        EXPECT_EQ(Read(false), QByteArray()) << header;
    }
}

TEST_F(PaymentCardRead, AnApplicationSelectAnsweredAtOnceIsNotTaken)
{
    CardInReader inserted(std::make_unique<ScriptedCard>(
        PaymentCardWith({{Maestro, {Record("70 7C", 0x33)}}}),
        std::vector{ScriptRule::AnswerWith("00 A4 04 00 07 A0 00 00 00 04 30 60", "6F 00 90 00")}));
    EXPECT_EQ(Read(false), QByteArray());
    EXPECT_EQ(inserted.Commands().filter("00 B2").size(), 0);
}

TEST_F(PaymentCardRead, TwoKeptRecordsFollowEachOtherInRecordOrder)
{
    const Bytes first = Record("70 7C", 0x44);
    const Bytes second = Record("70 7C", 0x55);
    CardInReader inserted(PaymentCardWith({{Maestro, {first, second}}}));
    EXPECT_EQ(Read(true), WithStatusOk(first) + WithStatusOk(second));
}

TEST_F(PaymentCardRead, OnlyTheFirstApplicationInTheListContributes)
{
    const Bytes visa = Record("70 7C", 0x66);
    // Listed on the card in the other order: the client's order counts.
    CardInReader inserted(
        PaymentCardWith({{Maestro, {Record("70 7C", 0x77)}}, {VisaCredit, {visa}}}));
    EXPECT_EQ(Read(true), WithStatusOk(visa));
    // A single SELECT shows that Maestro is not even asked for once the Visa application has given
    // a record.
    EXPECT_EQ(inserted.Commands().filter("00 A4").size(), 1);
}

} // namespace
