/*
 * Checks how TSmartCard gets at a card that another program is using, and how its waiting calls
 * report a card that is there, arrives or is gone. CardHolder plays the other program through a
 * PC/SC context of its own, and its share mode decides which attempts are refused. The captured
 * log shows the order of the attempts: exclusive, then direct, then shared access. A holder needs
 * a card in slot 0, so tests create the CardInReader first, which also makes the holder let go
 * before the card leaves.
 */
#include "CardInReader.h"
#include "CardPresence.h"
#include "ClassSmartCard.h"
#include "IdentityCard.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"
#include "VirtualCard.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

const QString Reader = CardInReader::ReaderName(0);

// Another program's connection to the card in slot 0.
class CardHolder
{
public:
    explicit CardHolder(DWORD shareMode)
    {
        if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &m_context) !=
            SCARD_S_SUCCESS)
            throw std::runtime_error("no context for the holder");
        const QByteArray name = Reader.toUtf8();
        DWORD protocol = 0;
        if (SCardConnect(m_context, name.constData(), shareMode, SCARD_PROTOCOL_T0, &m_card,
                         &protocol) != SCARD_S_SUCCESS)
            throw std::runtime_error("the holder cannot connect");
    }

    ~CardHolder()
    {
        // Joined first, so that the two threads never touch m_card at the same time. LetGo may
        // then run a second time, and the card is given back before the context it belongs to.
        if (m_releaser.joinable())
            m_releaser.join();
        LetGo();
        SCardReleaseContext(m_context);
    }

    // At most once per holder: assigning over a thread that has not been joined ends the program.
    void LetGoAfter(std::chrono::milliseconds delay)
    {
        m_releaser = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            LetGo();
        });
    }

private:
    void LetGo()
    {
        if (m_card != 0)
            SCardDisconnect(m_card, SCARD_LEAVE_CARD);
        // Zero marks the card as given back, so a later call does nothing.
        m_card = 0;
    }

    SCARDCONTEXT m_context = 0;
    SCARDHANDLE m_card = 0;
    std::thread m_releaser;
};

// The log lines of the connection attempts, without the reader listing around them.
QStringList ConnectLines(const QStringList& messages)
{
    QStringList lines;
    for (const QString& message : messages) {
        // Warnings and fatal lines are kept whatever caused them, so an unexpected one breaks the
        // exact comparisons below.
        if (message.startsWith("ConnectCard") || message.startsWith("Warning") ||
            message.startsWith("Fatal"))
            lines.append(message);
    }
    return lines;
}

// What a refused exclusive attempt leaves in the log: the first two lines report the refusal, the
// third announces the move to direct access.
const QString SharingRefusedLines[] = {
    "ConnectCard-1 => 0x8010000B: Sharing violation",
    "Warning: Exclusive Access returned 8010000B",
    "Warning: Unable to get exclusive access to Card, some other program might be using it. "
    "Trying direct access",
};

class SmartCardConnect : public ::testing::Test
{
protected:
    bool ReadIdentity(QByteArray& bytes)
    {
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadWrite);
        return m_card.ReadFile(EidFileKind::IdentityFile, stream).Answered();
    }

    static std::unique_ptr<CardModel> Identity()
    {
        IdentityCardContent content;
        content.files[IdentityCardContent::IdentityFile] = Hex("01 02 03");
        return std::make_unique<IdentityCard>(content);
    }

    LogCapture m_log;
    RecordingOwner m_owner;
    TSmartCard m_card{m_owner};
};

TEST_F(SmartCardConnect, ACardHeldExclusivelyIsTriedInEveryShareModeInTurn)
{
    CardInReader inserted(Identity());
    const CardHolder holder(SCARD_SHARE_EXCLUSIVE);
    QByteArray bytes;
    EXPECT_FALSE(ReadIdentity(bytes));
    EXPECT_EQ(bytes, QByteArray());
    // Without a connection, not even a SELECT may reach the card.
    EXPECT_EQ(inserted.Commands(), QStringList());
    EXPECT_EQ(ConnectLines(m_log.Messages()),
              QStringList(std::begin(SharingRefusedLines), std::end(SharingRefusedLines)) +
                  QStringList({
                      "ConnectCard-2 => 0x8010000B: Sharing violation",
                      "Warning: Exclusive Access returned 8010000B",
                      "Warning: Unable to get direct access to Card, some other program might "
                      "be using it. Trying shared access",
                      "ConnectCard-3 => 0x8010000B: Sharing violation",
                      "Fatal: ConnectCard failed: 8010000B",
                      "Fatal: Unable to connect to Card",
                  }));
}

TEST_F(SmartCardConnect, AHolderThatLetsGoWithinTwoSecondsIsWaitedFor)
{
    CardInReader inserted(Identity());
    CardHolder holder(SCARD_SHARE_EXCLUSIVE);
    // Long enough for the first attempt to meet the holder, which the expected log lines depend
    // on, and well within the two seconds.
    holder.LetGoAfter(300ms);
    QByteArray bytes;
    EXPECT_TRUE(ReadIdentity(bytes));
    EXPECT_EQ(bytes, QByteArray::fromHex("010203"));
    // The refusal appears once and no "Trying direct access" follows, so it was the exclusive
    // attempt that succeeded in the end.
    EXPECT_EQ(ConnectLines(m_log.Messages()),
              QStringList({"ConnectCard-1 => 0x8010000B: Sharing violation",
                           "Warning: Exclusive Access returned 8010000B"}));
}

TEST_F(SmartCardConnect, ASharedHolderLeavesTheDirectConnection)
{
    CardInReader inserted(Identity());
    const CardHolder holder(SCARD_SHARE_SHARED);
    SCARDCONTEXT context = 0;
    ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), SCARD_S_SUCCESS);
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    // EXPECT rather than ASSERT, so that the card and the context are released even after a
    // failure. A shared holder shuts out exclusive access only, so the log must end before any
    // ConnectCard-2 line.
    EXPECT_TRUE(m_card.ConnectCard(context, Reader, card, protocol));
    SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    EXPECT_EQ(ConnectLines(m_log.Messages()),
              QStringList(std::begin(SharingRefusedLines), std::end(SharingRefusedLines)));
}

TEST_F(SmartCardConnect, WaitCardGivesTheAtrOfACardAlreadyThereAndRaisesTheWindow)
{
    {
        CardInReader inserted(Identity());
        EXPECT_EQ(m_card.WaitCard().value, "3B9813400AA503010101AD1311");
        EXPECT_EQ(m_owner.RaisesInHandOver(), 1);
        // True while the card is still in the reader; the same call gives false below, once the
        // end of this block has taken the card out.
        EXPECT_TRUE(m_card.WaitRemoveCard());
    }
    EXPECT_EQ(m_card.WaitCard().value, "");
    EXPECT_FALSE(m_card.WaitRemoveCard());
    // Still one: a wait that finds no card must not raise the window.
    EXPECT_EQ(m_owner.RaisesInHandOver(), 1);
    EXPECT_EQ(m_owner.RaisesOutsideHandOver(), 0);
}

TEST_F(SmartCardConnect, WaitCardSeesACardThatArrivesWithinTheSecond)
{
    VirtualCard card(Identity());
    m_owner.OnHandOver([&] {
        // Inserts the card from inside WaitCard, when it hands over to the owner. The check keeps
        // later hand-overs from inserting it again.
        if (!card.IsInserted())
            card.Insert(0);
    });
    EXPECT_EQ(m_card.WaitCard().value, "3B9813400AA503010101AD1311");
    EXPECT_EQ(m_owner.RaisesInHandOver(), 1);
    card.Remove();
    // The daemon notices a removal with some delay; waiting here leaves the slot empty for the
    // next test.
    EXPECT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
}

} // namespace
