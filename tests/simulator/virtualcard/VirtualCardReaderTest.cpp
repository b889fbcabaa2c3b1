// The virtual card in slot 0 of the vpcd driver, seen through the real PC/SC daemon the way
// the client sees a card.
#include "CardData.h"
#include "CardPresence.h"
#include "ExtendedIdentityCard.h"
#include "IdentityCard.h"
#include "PaymentCard.h"
#include "PcscConnection.h"
#include "ScriptedCard.h"
#include "VirtualCard.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <functional>

namespace {

constexpr int Slot = 0;
const std::string Reader = VpcdSlot::ReaderName(Slot);

// VERIFY with an 8-byte PIN block: 2 marks the format, 4 is the number of digits, then come the
// digits 1234 and FF as filler. The wrong PIN has the same form with 4321, so only the digits
// differ.
const Bytes RightPin = Hex("00 20 00 01 08 24 12 34 FF FF FF FF FF");
const Bytes WrongPin = Hex("00 20 00 01 08 24 43 21 FF FF FF FF FF");

const std::filesystem::path PkiFolder = QUILLARINE_PKI_DIR;

// Makes a new card for each call, because the tests change a card's state, such as the PIN tries
// it has left.
std::unique_ptr<IdentityCard> SampleIdentityCard()
{
    return std::make_unique<IdentityCard>(IdentityCardContent::Sample(PkiFolder));
}

// The last two bytes of a response. A failed exchange, or one with fewer than two bytes, gives an
// empty result, which compares unequal to every status word.
Bytes Status(const std::optional<Bytes>& response)
{
    if (!response || response->size() < 2)
        return {};
    return Bytes(response->end() - 2, response->end());
}

// The public key operation on a signature: what the card's key padded and signed.
Bytes RecoverSigned(const Bytes& certificateDer, const Bytes& signature)
{
    // d2i_X509 moves the pointer it is given past what it parsed, so it gets a copy.
    const unsigned char* cursor = certificateDer.data();
    std::unique_ptr<X509, void (*)(X509*)> certificate(
        d2i_X509(nullptr, &cursor, static_cast<long>(certificateDer.size())), &X509_free);
    if (!certificate)
        return {};
    // The key is borrowed from the certificate, which stays its owner. The context is declared
    // later and so is freed first.
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> context(
        EVP_PKEY_CTX_new(X509_get0_pubkey(certificate.get()), nullptr), &EVP_PKEY_CTX_free);
    Bytes recovered(signature.size());
    std::size_t length = recovered.size();
    // No digest is set on the context, so only the PKCS #1 padding is taken off and the signed
    // bytes come back as they were.
    if (EVP_PKEY_verify_recover_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_verify_recover(context.get(), recovered.data(), &length, signature.data(),
                                signature.size()) <= 0)
        return {};
    // Without its padding the content is shorter than the signature: 33 of 128 bytes in the
    // signature test below.
    recovered.resize(length);
    return recovered;
}

// The daemon notices a card's arrival and departure at its next look at the reader, so every
// test begins with the reader empty and goes on only once the daemon reports the card.
class VirtualCardReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(WaitForCardAbsent(Reader)); }
    // The next test program may use this reader at once: leave it empty.
    void TearDown() override { EXPECT_TRUE(WaitForCardAbsent(Reader)); }

    // A failed ASSERT in here leaves this function only; the test that called it goes on.
    static void Insert(VirtualCard& card)
    {
        card.Insert(Slot);
        ASSERT_TRUE(WaitForCardPresent(Reader));
    }
};

TEST_F(VirtualCardReaderTest, EachModelIsSeenWithItsAtrAndLeavesAgain)
{
    const Bytes secondFamilyAtr = Hex("3B8F8001804F0CA000000306030001000000006A");
    ExtendedIdentityCardContent extended = ExtendedIdentityCardContent::Sample();
    extended.atr = secondFamilyAtr;
    const struct
    {
        // A factory, so that each card is made only when its turn comes.
        std::function<std::unique_ptr<CardModel>()> make;
        Bytes atr;
    } cards[] = {
        {SampleIdentityCard, Hex("3B9813400AA503010101AD1311")},
        {[&] { return std::make_unique<ExtendedIdentityCard>(extended); }, secondFamilyAtr},
        {[] { return std::make_unique<PaymentCard>(PaymentCardContent::Sample()); },
         Hex("3B67000000000000009000")},
    };
    for (const auto& c : cards) {
        VirtualCard card(c.make());
        card.Insert(Slot);
        EXPECT_EQ(WaitForCardPresent(Reader), c.atr);
        card.Remove();
        // The reader has to be seen empty before the next round, or the wait for presence could
        // report the ATR of the card just removed.
        EXPECT_TRUE(WaitForCardAbsent(Reader)) << ToHex(c.atr);
    }
}

TEST_F(VirtualCardReaderTest, AFileIsReadWithOneLengthCorrection)
{
    IdentityCardContent content = IdentityCardContent::Sample(PkiFolder);
    // Longer than one 255-byte step, so a second read is needed for the remaining 45 bytes (2D).
    // The counting values make a block from a wrong offset show up in the comparison.
    Bytes file(300);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i);
    content.files[IdentityCardContent::AddressFile] = file;
    VirtualCard card(std::make_unique<IdentityCard>(content));
    Insert(card);

    // The client's read loop: 255-byte steps, Le corrected once by 6C, ended by refusal.
    Bytes read;
    {
        PcscConnection connection(Reader);
        ASSERT_EQ(connection.Transmit(Hex("00 A4 08 0C 06 3F 00 DF 01 40 33")), Hex("90 00"));
        int offset = 0;
        std::uint8_t le = 0xFF;
        // The limit ends the loop even if the card never refuses. This file takes four rounds: 255
        // bytes, a 6C correction, 45 bytes, and the refusal.
        for (int step = 0; step < 10; ++step) {
            const auto response =
                connection.Transmit({0x00, 0xB0, static_cast<std::uint8_t>(offset >> 8),
                                     static_cast<std::uint8_t>(offset & 0xFF), le});
            ASSERT_TRUE(response);
            const Bytes status = Status(response);
            if (status[0] == 0x6C) {
                // The second status byte is the length that is available, here 2D. The offset
                // stays as it is, so the next round asks for the same place again.
                le = status[1];
                continue;
            }
            if (status != Hex("90 00"))
                break;
            read.insert(read.end(), response->begin(), response->end() - 2);
            // Moves on by 255 even after the short block. From 255 that leads to 510 (01 FE), past
            // the end of the 300 bytes, and the refusal there ends the loop.
            offset += 255;
        }
    }
    EXPECT_EQ(read, file);
    EXPECT_EQ(card.Commands(), (std::vector<Bytes>{
                                   Hex("00 A4 08 0C 06 3F 00 DF 01 40 33"),
                                   Hex("00 B0 00 00 FF"),
                                   Hex("00 B0 00 FF FF"),
                                   Hex("00 B0 00 FF 2D"),
                                   Hex("00 B0 01 FE 2D"),
                               }));
    const auto exchanges = card.Exchanges();
    ASSERT_EQ(exchanges.size(), 5u);
    EXPECT_EQ(exchanges[2].response, Hex("6C 2D"));
    EXPECT_EQ(exchanges[4].response, Hex("6B 00"));
}

TEST_F(VirtualCardReaderTest, TheSignatureChecksOutWithTheAuthenticationCertificate)
{
    VirtualCard card(SampleIdentityCard());
    Insert(card);
    const Bytes digestInfo = Hex("30 1F 30 07 06 05 2B 0E 03 02 1A 04 14"
                                 " 5A 0B 51 7E 44 D4 8E 25 F5 5F 02 36 1C 3B 01 D6 E1 0A 46 2C");
    // The last header byte, 21, is the length of the 33 bytes that follow.
    const Bytes sign = Concat({Hex("00 2A 9E 9A 21"), digestInfo});
    const Bytes getResponse = Hex("00 C0 00 00 80");
    const Bytes environment = Hex("00 22 41 B6 05 04 80 01 84 82");

    PcscConnection connection(Reader);
    EXPECT_EQ(connection.Transmit(environment), Hex("90 00"));
    // Refused with 69 82, since no PIN has been verified yet.
    EXPECT_EQ(connection.Transmit(sign), Hex("69 82"));
    EXPECT_EQ(connection.Transmit(RightPin), Hex("90 00"));
    EXPECT_EQ(connection.Transmit(environment), Hex("90 00"));
    // 61 80 announces 80 (128) waiting bytes. GET RESPONSE asks for just that many, and with the
    // two status bytes 130 arrive.
    EXPECT_EQ(connection.Transmit(sign), Hex("61 80"));
    const auto response = connection.Transmit(getResponse);
    ASSERT_TRUE(response);
    ASSERT_EQ(response->size(), 130u);
    EXPECT_EQ(Status(response), Hex("90 00"));
    const Bytes signature(response->begin(), response->end() - 2);
    const Bytes certificate = CardData::ReadFile(PkiFolder / "card-auth.der");
    // Equality shows two things: the signing key belongs to this certificate, and the card padded
    // the bytes without changing them.
    EXPECT_EQ(RecoverSigned(certificate, signature), digestInfo);
}

TEST_F(VirtualCardReaderTest, WrongPinsCountDownToABlockThatOutlivesRemoval)
{
    VirtualCard card(SampleIdentityCard());
    Insert(card);
    {
        PcscConnection connection(Reader);
        // The last digit of 63 Cx is the number of tries left, so a card starts with three.
        EXPECT_EQ(connection.Transmit(WrongPin), Hex("63 C2"));
        EXPECT_EQ(connection.Transmit(WrongPin), Hex("63 C1"));
        // The right PIN restores all three tries, which is why the next wrong one gives C2 again
        // and not C0.
        EXPECT_EQ(connection.Transmit(RightPin), Hex("90 00"));
        EXPECT_EQ(connection.Transmit(WrongPin), Hex("63 C2"));
        EXPECT_EQ(connection.Transmit(WrongPin), Hex("63 C1"));
        EXPECT_EQ(connection.Transmit(WrongPin), Hex("63 C0"));
        // With no tries left, even the right PIN is refused.
        EXPECT_EQ(connection.Transmit(RightPin), Hex("69 83"));
    }
    card.Remove();
    // Without this wait, the presence seen by Insert could still be that of the first insertion.
    ASSERT_TRUE(WaitForCardAbsent(Reader));
    // The same card object goes back in: the count belongs to the card, not to the connection or
    // the insertion.
    Insert(card);
    PcscConnection connection(Reader);
    EXPECT_EQ(connection.Transmit(RightPin), Hex("69 83"));
}

TEST_F(VirtualCardReaderTest, ScriptRulesAnswerFirstAndCanPullTheCard)
{
    const Bytes selectPhoto = Hex("00 A4 08 0C 06 3F 00 DF 01 40 35");
    const Bytes readPhoto = Hex("00 B0 00 00 FF");
    VirtualCard card(std::make_unique<ScriptedCard>(
        SampleIdentityCard(),
        std::vector{
            ScriptRule::AnswerWith("00 A4 08 0C 06 3F 00 DF 01 40 35", "6A 82").Once(),
            ScriptRule::DropConnection("00 B0 ?? ?? FF"),
        }));
    Insert(card);
    {
        PcscConnection connection(Reader);
        EXPECT_EQ(connection.Transmit(selectPhoto), Hex("6A 82"));
        // The once rule is spent, so the same command now reaches the identity card, which has the
        // file.
        EXPECT_EQ(connection.Transmit(selectPhoto), Hex("90 00"));
        // The vpcd driver reports the broken exchange as done with no bytes at all.
        EXPECT_EQ(Status(connection.Transmit(readPhoto)), Bytes{});
    }
    // The test does not call Remove: the drop rule itself takes the card out of the slot.
    EXPECT_TRUE(WaitForCardAbsent(Reader));
    EXPECT_FALSE(card.IsInserted());
    // The dropped command is recorded too, with an empty response.
    EXPECT_EQ(card.Exchanges(), (std::vector<Exchange>{
                                    {selectPhoto, Hex("6A 82")},
                                    {selectPhoto, Hex("90 00")},
                                    {readPhoto, {}},
                                }));
}

TEST_F(VirtualCardReaderTest, PaymentRecordsReadTheClientsWay)
{
    VirtualCard card(std::make_unique<PaymentCard>(PaymentCardContent::Sample()));
    Insert(card);
    PcscConnection connection(Reader);
    EXPECT_EQ(connection.Transmit(Hex("00 A4 04 00 07 A0 00 00 00 03 10 10")), Hex("6A 82"));
    // The second byte is the length of the waiting data; this test only checks that there is some.
    EXPECT_EQ(Status(connection.Transmit(Hex("00 A4 04 00 07 A0 00 00 00 04 30 60")))[0], 0x61);
    // Records are counted from 1, so record 0 is refused just like record 2 at the end, which lies
    // past the only one.
    EXPECT_EQ(connection.Transmit(Hex("00 B2 00 0C 00")), Hex("6A 83"));
    // P2 0C holds the short file identifier 1 in its upper five bits, and its lower three say that
    // P1 is a record number. The answer corrects the length to 7E, 126 bytes.
    EXPECT_EQ(connection.Transmit(Hex("00 B2 01 0C 00")), Hex("6C 7E"));
    const auto record = connection.Transmit(Hex("00 B2 01 0C 7E"));
    ASSERT_TRUE(record);
    // 126 bytes of record and two of status. The record opens with tag 70 and length 7C (124),
    // which with these two bytes again makes 126.
    EXPECT_EQ(record->size(), 128u);
    EXPECT_EQ(Bytes(record->begin(), record->begin() + 2), Hex("70 7C"));
    EXPECT_EQ(Status(record), Hex("90 00"));
    EXPECT_EQ(connection.Transmit(Hex("00 B2 02 0C 00")), Hex("6A 83"));
}

} // namespace
