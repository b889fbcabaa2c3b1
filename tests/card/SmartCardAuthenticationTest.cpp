/*
 * Runs the PIN check and the challenge signature of TSmartCard against simulated cards, and checks
 * both the results and the exact commands the card received. A full signature takes four commands
 * in order: the PIN check, the security environment, the signature over a digest, and GET
 * RESPONSE, which fetches the result. ServiceCheck then plays the receiving side, with the salt
 * that signing handed back and a certificate from the PKI folder. The sample cards also come from
 * that folder, so tests that insert one need QUILLARINE_PKI_DIR to be set.
 */
#include "AuthenticationSignature.h"
#include "CardBytes.h"
#include "CardInReader.h"
#include "ClassSmartCard.h"
#include "IdentityCard.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"
#include "ScriptedCard.h"
#include "VirtualCard.h"
#include "WipeRecord.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

const QString Verify = QStringLiteral("00 20 00 01 08");
const QString SecurityEnvironment = QStringLiteral("00 22 41 B6 05 04 80 01 84 82");
// Only the start of the command: 0x21 announces 33 data bytes, which differ with every digest, so
// tests compare with startsWith.
const QString ComputeSignature = QStringLiteral("00 2A 9E 9A 21");
const QString GetResponse = QStringLiteral("00 C0 00 00 80");

const QByteArray Challenge = QByteArrayLiteral("k3Jx9QvT0aLm2PzW8cYb4NdR7eHs1GfU");

std::filesystem::path PkiFolder()
{
    const QByteArray folder = qgetenv("QUILLARINE_PKI_DIR");
    // Unset and empty count alike. The exception fails the test that asked, instead of letting it
    // look for files in the working directory.
    if (folder.isEmpty())
        throw std::runtime_error("QUILLARINE_PKI_DIR is not set");
    return folder.toStdString();
}

std::string PkiFile(const char* name)
{
    // Opened without the Text flag, because DER is binary and must arrive byte for byte.
    QFile file(QString::fromStdString((PkiFolder() / name).string()));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read ") + name);
    return file.readAll().toStdString();
}

IdentityCardContent SampleWithPin(const std::string& pin)
{
    IdentityCardContent content = IdentityCardContent::Sample(PkiFolder());
    content.pin = pin;
    return content;
}

std::unique_ptr<CardModel> SampleCard(const std::string& pin = IdentityCardContent::DefaultPin)
{
    return std::make_unique<IdentityCard>(SampleWithPin(pin));
}

class SmartCardAuthentication : public ::testing::Test
{
protected:
    // Signs the challenge into a fresh stream; the stream's bytes.
    QByteArray Sign(const QByteArray& challenge, QByteArray& salt, bool expectedResult = true)
    {
        QByteArray bytes;
        // The buffer writes straight into bytes, which is therefore declared first and outlives
        // it.
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadWrite);
        // A wrong result is reported but does not stop the helper, so the caller can still compare
        // the bytes, which should be empty after a refusal.
        EXPECT_EQ(m_card.SignChallenge(challenge, salt, stream).Done(), expectedResult);
        return bytes;
    }

    // What the service makes of the signature: empty when it holds.
    static std::string ServiceCheck(const QByteArray& salt, const QByteArray& signature,
                                    const std::string& certificate, const QByteArray& challenge)
    {
        AuthenticationData data;
        data.salt = salt.toStdString();
        data.signatureValue = signature.toStdString();
        data.authenticationCertificate = certificate;
        return CheckAuthenticationSignature(data, challenge.toStdString());
    }

    void ExpectPinNotLogged(const QString& pin)
    {
        // Looks through everything logged since the fixture was built, not just the latest call.
        for (const QString& message : m_log.Messages())
            EXPECT_FALSE(message.contains(pin)) << message.toStdString();
    }

    // Declared in this order because the card keeps using the owner it is given: members are
    // destroyed in reverse, so the card goes first and the log capture last.
    LogCapture m_log;
    RecordingOwner m_owner;
    TSmartCard m_card{m_owner};
};

// Once sent, the command is zeros in our memory.
TEST_F(SmartCardAuthentication, TheVerifyCommandCarriesThePinBlockAndIsWipedOnceSent)
{
    // The PIN block is 8 bytes: 2 and the digit count, then the digits two to a byte, filled up
    // with F. "4071" gives 24 40 71 and five FF; "90513" has an odd count, so its last digit
    // shares a byte with one F: 25 90 51 3F. Twelve digits, 2C, leave a single FF.
    const struct
    {
        const char* pin;
        QString command;
    } cases[] = {
        {"4071", "00 20 00 01 08 24 40 71 FF FF FF FF FF"},
        {"90513", "00 20 00 01 08 25 90 51 3F FF FF FF FF"},
        {"738205619443", "00 20 00 01 08 2C 73 82 05 61 94 43 FF"},
    };
    for (const auto& test : cases) {
        CardInReader inserted(SampleCard(test.pin));
        const WipeRecord wipes;
        EXPECT_TRUE(m_card.VerifyPin(QString::fromLatin1(test.pin)).Done()) << test.pin;
        // Comparing the whole list also shows that the PIN was sent once and that nothing else was
        // sent with it.
        EXPECT_EQ(inserted.Commands(), QStringList{test.command}) << test.pin;
        ExpectPinNotLogged(QString::fromLatin1(test.pin));
        const QList<WipeRecord::Wipe> command = wipes.Wipes(QStringLiteral("VERIFY command"));
        ASSERT_EQ(command.size(), 1) << test.pin;
        // 13 bytes are the 5 header bytes and the 8 of the PIN block, so the whole command is
        // wiped, not just the digits.
        EXPECT_EQ(command[0].bytes, QByteArray(13, '\0')) << test.pin;
    }
}

TEST_F(SmartCardAuthentication, AnEntryThatIsNotFourToTwelveDigitsNeverReachesTheCard)
{
    CardInReader inserted(SampleCard());
    // Covers both length limits (3 and 13 digits), blanks that must not be trimmed away, and
    // digits of other scripts, which a Unicode digit test such as QChar::isDigit would accept.
    const QString entries[] = {
        "",
        "    ",
        " 1234",
        "1234 ",
        "123",
        "1234567890123",
        "12345678901234567890",
        "12a4",
        "12-34",
        QStringLiteral("\uFF11\uFF12\uFF13\uFF14"), // full-width digits
        QStringLiteral("\u0661\u0662\u0663\u0664"), // Arabic-Indic digits
    };
    for (const QString& entry : entries)
        EXPECT_FALSE(m_card.VerifyPin(entry).Done()) << entry.toStdString();
    // One card serves all entries, so a single command from any of them shows up here.
    EXPECT_EQ(inserted.Commands(), QStringList());
}

TEST_F(SmartCardAuthentication, AWrongPinIsRefusedAfterOneTry)
{
    CardInReader inserted(SampleCard("1234"));
    EXPECT_FALSE(m_card.VerifyPin("8642").Done());
    const std::vector<Exchange> exchanges = inserted.Card().Exchanges();
    // A second exchange would mean a silent retry, which would cost the holder another of the
    // card's tries.
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(ToHex(exchanges[0].command), "00 20 00 01 08 24 86 42 FF FF FF FF FF");
    // Two of the card's three tries are left.
    EXPECT_EQ(ToHex(exchanges[0].response), "63 C2");
    ExpectPinNotLogged("8642");
}

TEST_F(SmartCardAuthentication, NoCardMeansNoPinCheckAndNoSignature)
{
    // Filled beforehand to show that a signature that fails leaves the caller's salt alone.
    QByteArray salt("unchanged");
    EXPECT_FALSE(m_card.VerifyPin("1234").Done());
    EXPECT_EQ(Sign(Challenge, salt, false), QByteArray());
    EXPECT_EQ(salt, "unchanged");
}

TEST_F(SmartCardAuthentication, TheServiceVerifiesTheSignatureWithTheAuthenticationCertificate)
{
    CardInReader inserted(SampleCard());
    ASSERT_TRUE(m_card.VerifyPin("1234").Done());
    QByteArray salt;
    const QByteArray signature = Sign(Challenge, salt);

    EXPECT_TRUE(QRegularExpression("^[a-z]{20}$").match(QString::fromLatin1(salt)).hasMatch())
        << salt.toStdString();
    // 128 is the 0x80 that GET RESPONSE asks for.
    EXPECT_EQ(signature.size(), 128);
    const QStringList commands = inserted.Commands();
    ASSERT_EQ(commands.size(), 4);
    EXPECT_EQ(commands[1], SecurityEnvironment);
    EXPECT_TRUE(
        commands[2].startsWith(ComputeSignature + " 30 1F 30 07 06 05 2B 0E 03 02 1A 04 14"))
        << commands[2].toStdString();
    // 5 header bytes, the 13 checked above and a 20-byte digest (0x14) make 38; the last two parts
    // are the 33 bytes announced by 0x21.
    EXPECT_EQ(commands[2].split(' ').size(), 38);
    EXPECT_EQ(commands[3], GetResponse);

    const std::string certificate = PkiFile("card-auth.der");
    EXPECT_EQ(ServiceCheck(salt, signature, certificate, Challenge), "");
    // The check itself must be able to fail: another challenge gives another digest, and
    // another certificate another key.
    EXPECT_NE(ServiceCheck(salt, signature, certificate, Challenge + "x"), "");
    QByteArray otherSalt = salt;
    // Changes one letter but keeps the salt's length and alphabet, so only the digest can make the
    // check fail. The choice between a and b guarantees a real change.
    otherSalt[0] = otherSalt[0] == 'a' ? 'b' : 'a';
    EXPECT_NE(ServiceCheck(otherSalt, signature, certificate, Challenge), "");
    EXPECT_NE(ServiceCheck(salt, signature, PkiFile("card-national-registry.der"), Challenge), "");
}

TEST_F(SmartCardAuthentication, EverySignatureHasAFreshSalt)
{
    CardInReader inserted(SampleCard());
    const std::string certificate = PkiFile("card-auth.der");
    QByteArray salts[2];
    for (QByteArray& salt : salts) {
        ASSERT_TRUE(m_card.VerifyPin("1234").Done());
        const QByteArray signature = Sign(Challenge, salt);
        // Both signatures must hold with their own salt; otherwise two different salts would prove
        // little.
        EXPECT_EQ(ServiceCheck(salt, signature, certificate, Challenge), "");
    }
    EXPECT_NE(salts[0], salts[1]);
}

TEST_F(SmartCardAuthentication, AnEmptyChallengeIsNotSigned)
{
    CardInReader inserted(SampleCard());
    // The second challenge is not empty but holds only blanks and control characters, and must be
    // treated as if it were.
    for (const QByteArray& challenge : {QByteArray(), QByteArray(" \r\n\t\x01")}) {
        QByteArray salt("unchanged");
        EXPECT_EQ(Sign(challenge, salt, false), QByteArray());
        EXPECT_EQ(salt, "unchanged");
    }
    EXPECT_EQ(inserted.Commands(), QStringList());
}

TEST_F(SmartCardAuthentication, ARefusedSignatureStepEndsTheSignature)
{
    // Each rule spoils the answer to one step and leaves the PIN check to the sample card.
    // lastCommand is where the sequence has to stop: after a refused environment, for example, no
    // signature command may follow.
    const struct
    {
        const char* name;
        ScriptRule rule;
        QString lastCommand;
    } cases[] = {
        {"environment refused", ScriptRule::AnswerWith("00 22 ...", "6A 88"), SecurityEnvironment},
        // Done at once instead of keeping the signature for GET RESPONSE.
        {"signature without 61 xx", ScriptRule::AnswerWith("00 2A ...", "90 00"), ComputeSignature},
        {"response refused", ScriptRule::AnswerWith("00 C0 ...", "6F 00"), GetResponse},
        {"response without data", ScriptRule::AnswerWith("00 C0 ...", "90 00"), GetResponse},
    };
    for (const auto& test : cases) {
        CardInReader inserted(std::make_unique<ScriptedCard>(SampleCard(), std::vector{test.rule}));
        ASSERT_TRUE(m_card.VerifyPin("1234").Done()) << test.name;
        QByteArray salt;
        // Nothing may reach the stream, even when the card reports 90 00 but delivers no
        // signature.
        EXPECT_EQ(Sign(Challenge, salt, false), QByteArray()) << test.name;
        EXPECT_TRUE(inserted.Commands().last().startsWith(test.lastCommand)) << test.name;
    }
}

} // namespace
