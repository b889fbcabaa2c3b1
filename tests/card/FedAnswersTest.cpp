#include "ClassSmartCard.h"
#include "LogCapture.h"
#include "OneCardPcsc.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"
#include "ServiceControlFake.h"

#include <QBuffer>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string_view>

// A failed expectation names the outcome.
void PrintTo(CardOutcome outcome, std::ostream* out)
{
    constexpr const char* Names[] = {"Done",     "NoDaemon", "NoReader",
                                     "CardGone", "Refused",  "Failed"};
    *out << Names[static_cast<int>(outcome)];
}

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

// What the daemon answers besides the card: a context refused, a listing that fails, no
// card in the reader.
struct FedDaemon
{
    LONG context = SCARD_S_SUCCESS;
    LONG listing = SCARD_S_SUCCESS;
    bool cardIn = true;
};

// The one card answers each command from a table, and refuses the commands that the table
// does not know with 6A 82. Records the commands sent. As pcsc-lite, it knows no reader by
// another name, and a wait for a card that does not come runs out.
class FedPcsc : public OneCardPcsc
{
public:
    explicit FedPcsc(QMap<QString, FedAnswer> answers, FedDaemon daemon = {})
        : m_answers(std::move(answers))
        , m_daemon(daemon)
    {}

    LONG EstablishContext(DWORD scope, SCARDCONTEXT& context) override
    {
        if (m_daemon.context != SCARD_S_SUCCESS)
            return m_daemon.context;
        return OneCardPcsc::EstablishContext(scope, context);
    }

    LONG ListReaders(SCARDCONTEXT context, char* names, DWORD& length) override
    {
        if (m_daemon.listing != SCARD_S_SUCCESS)
            return m_daemon.listing;
        return OneCardPcsc::ListReaders(context, names, length);
    }

    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                         DWORD count) override
    {
        if (std::string_view(states[0].szReader) != "Fed Reader 00")
            return SCARD_E_UNKNOWN_READER;
        if (m_daemon.cardIn)
            return OneCardPcsc::GetStatusChange(context, timeoutMs, states, count);
        if (timeoutMs > 0)
            return SCARD_E_TIMEOUT;
        states[0].dwEventState = SCARD_STATE_EMPTY | SCARD_STATE_CHANGED;
        states[0].cbAtr = 0;
        return SCARD_S_SUCCESS;
    }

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
    const FedDaemon m_daemon;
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

// The reader notices are written at most once in three minutes by the whole process, so
// whether one shows depends on the tests before.
QStringList WithoutReaderNotices(QStringList lines)
{
    lines.removeIf([](const QString& line) {
        return line == QLatin1String("GetReaders-2 - No reader found") ||
               line == QLatin1String("No reader found") ||
               line.startsWith(QLatin1String("Info: Using reader "));
    });
    return lines;
}

// Each way a card operation can fail comes out as its own result, with the PC/SC code behind
// it, and with the log lines of before.
TEST(FedCardResults, EachCauseOfAFailedOperationHasItsOwnResultAndItsLogLines)
{
    // The daemon's restart finds no daemon to restart, and says so.
    ReplaceServiceControl(std::make_shared<ServiceControlFake>(ServiceControlFake::Script{}));
    const QString notFound = QStringLiteral("Service Smart card not found.");
    const QString refusedSelection =
        QStringLiteral("Fatal: Unable to read card: 00000000 - 0000006A 00000082 size=2");
    const QString verify = QStringLiteral("00 20 00 01 08 24 12 34 FF FF FF FF FF");
    const auto readFile = [](TSmartCard& card) {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        return card.ReadFile(EidFileKind::IdentityFile, stream);
    };
    const auto waitCard = [](TSmartCard& card) -> CardResult { return card.WaitCard(); };
    const auto verifyPin = [](TSmartCard& card) { return card.VerifyPin(QStringLiteral("1234")); };
    const auto signChallenge = [](TSmartCard& card) {
        QByteArray salt;
        QBuffer signature;
        signature.open(QIODevice::ReadWrite);
        return card.SignChallenge(QByteArrayLiteral("challenge"), salt, signature);
    };
    const struct
    {
        const char* name;
        std::function<CardResult(TSmartCard&)> operation;
        QMap<QString, FedAnswer> answers;
        FedDaemon daemon;
        CardOutcome outcome;
        LONG code;
        QStringList log;
    } cases[] = {
        {"daemon down, file read",
         readFile,
         {},
         {.context = SCARD_E_NO_SERVICE},
         CardOutcome::NoDaemon,
         SCARD_E_NO_SERVICE,
         {"ReadFile-1 => 0x8010001D: Service not available",
          "Warning: Unable to create context: 8010001D", notFound}},
        // The wait restarts the daemon before its log lines, and again after them.
        {"daemon down, card wait",
         waitCard,
         {},
         {.context = SCARD_E_NO_SERVICE},
         CardOutcome::NoDaemon,
         SCARD_E_NO_SERVICE,
         {notFound, "WaitCard-1 => 0x8010001D: Service not available",
          "Warning: Unable to create context: 8010001D", notFound}},
        {"no reader",
         readFile,
         {},
         {.listing = SCARD_E_NO_READERS_AVAILABLE},
         CardOutcome::NoReader,
         SCARD_E_NO_READERS_AVAILABLE,
         {"Get readers"}},
        {"listing failed",
         waitCard,
         {},
         {.listing = SCARD_F_INTERNAL_ERROR},
         CardOutcome::Failed,
         SCARD_F_INTERNAL_ERROR,
         {"Get readers", "GetReaders-2 => 0x80100001: Internal error"}},
        // The second look runs out: no card came.
        {"no card",
         waitCard,
         {},
         {.cardIn = false},
         CardOutcome::CardGone,
         SCARD_S_SUCCESS,
         {"Get readers"}},
        {"card removed mid-read",
         readFile,
         {{SelectIdentity, {Completed}},
          {"00 B0 00 00 FF", {Step + Completed}},
          {"00 B0 00 FF FF", {{}, SCARD_W_REMOVED_CARD}}},
         {},
         CardOutcome::CardGone,
         SCARD_W_REMOVED_CARD,
         {"Get readers", "eIDSelectFile-2 => 0x80100069: Card was removed",
          "Fatal: File not read to its end, 255 bytes dropped"}},
        // A card that answers without a status word counts as lost.
        {"no status word",
         readFile,
         {{SelectIdentity, {Completed}}, {"00 B0 00 00 FF", {Hex("90")}}},
         {},
         CardOutcome::CardGone,
         SCARD_S_SUCCESS,
         {"Get readers", "eIDSelectFile-2 => no status word in 1 bytes",
          "Fatal: File not read to its end, 0 bytes dropped"}},
        {"refused selection",
         readFile,
         {},
         {},
         CardOutcome::Refused,
         SCARD_S_SUCCESS,
         {"Get readers", "eIDSelectFile-1 => 0x00000000: Success", refusedSelection}},
        {"refused PIN",
         verifyPin,
         {{verify, {Hex("63C2")}}},
         {},
         CardOutcome::Refused,
         SCARD_S_SUCCESS,
         {"Get readers"}},
        {"accepted PIN",
         verifyPin,
         {{verify, {Completed}}},
         {},
         CardOutcome::Done,
         SCARD_S_SUCCESS,
         {"Get readers"}},
        // The security environment is refused, with 6A 82.
        {"refused signature",
         signChallenge,
         {},
         {},
         CardOutcome::Refused,
         SCARD_S_SUCCESS,
         {"Get readers"}},
        {"PIN with the card removed",
         verifyPin,
         {{verify, {{}, SCARD_W_REMOVED_CARD}}},
         {},
         CardOutcome::CardGone,
         SCARD_W_REMOVED_CARD,
         {"Get readers"}},
    };
    RecordingOwner owner;
    for (const auto& test : cases) {
        const LogCapture log;
        FedPcsc pcsc(test.answers, test.daemon);
        TSmartCard card(owner, pcsc);
        const CardResult result = test.operation(card);
        EXPECT_EQ(result.outcome, test.outcome) << test.name;
        EXPECT_EQ(result.code, test.code) << test.name;
        EXPECT_EQ(WithoutReaderNotices(log.Messages()), test.log) << test.name;
    }
    ReplaceServiceControl(nullptr);
}

// The reader and the card's ATR come with success only: a failed wait gives no ATR text.
TEST(FedCardResults, TheReaderAndTheAtrComeOnlyWithSuccess)
{
    const LogCapture log;
    RecordingOwner owner;
    FedPcsc pcsc({});
    TSmartCard card(owner, pcsc);
    const CardValue<QString> reader = card.FindReader();
    EXPECT_TRUE(reader.Done());
    EXPECT_EQ(reader.value, QStringLiteral("Fed Reader 00"));
    const CardValue<QString> atr = card.WaitCard();
    EXPECT_TRUE(atr.Done());
    EXPECT_EQ(atr.value, QStringLiteral("3B00"));

    FedPcsc empty({}, {.cardIn = false});
    TSmartCard emptyReader(owner, empty);
    EXPECT_EQ(emptyReader.WaitCard().value, QString());
}

} // namespace
