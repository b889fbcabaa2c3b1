/*
 * Pins down the stored form of a passphrase digest and the result of checking a text against it,
 * telling a wrong passphrase from a digest that is not set or cannot be read.
 */
#include "PassphraseDigest.h"

#include "QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using PassphraseDigest::Check;

TEST(PassphraseDigest, IsASaltedPbkdf2ValueThatOnlyTheSameTextMatches)
{
    const QString digest = PassphraseDigest::Create("kiosk2026");
    // The fields are algorithm, iteration count, salt and derived key: 32 hex digits make a
    // 16-byte salt, 64 make a 32-byte key.
    EXPECT_TRUE(QRegularExpression("^pbkdf2-sha256\\$600000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$")
                    .match(digest)
                    .hasMatch())
        << digest.toStdString();
    EXPECT_FALSE(digest.contains("kiosk2026"));
    // Each digest gets a new salt, so two digests of one passphrase differ.
    EXPECT_NE(PassphraseDigest::Create("kiosk2026"), digest);

    EXPECT_EQ(PassphraseDigest::Verify(digest, "kiosk2026"), Check::Matches);
    for (const char* other : {"Kiosk2026", "kiosk20266", ""})
        EXPECT_EQ(PassphraseDigest::Verify(digest, other), Check::DoesNotMatch) << other;
}

TEST(PassphraseDigest, IsTheStandardPbkdf2HmacSha256)
{
    // The first 32 bytes of the PBKDF2-HMAC-SHA-256 vector of RFC 7914, section 11.
    const QString digest = "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
    // With SHA-256, PBKDF2 builds its output in blocks of 32 bytes, so the start of a longer
    // vector is the complete result for a 32-byte key.
    EXPECT_EQ(PassphraseDigest::Verify("pbkdf2-sha256$1$73616c74$" + digest, "passwd"),
              Check::Matches);
    // Upper-case hex digits are accepted in the salt and in the key.
    EXPECT_EQ(PassphraseDigest::Verify("pbkdf2-sha256$1$73616C74$" + digest.toUpper(), "passwd"),
              Check::Matches);
    // The same salt and key with a count of 2 must fail, which shows that the stored count is
    // used.
    EXPECT_EQ(PassphraseDigest::Verify("pbkdf2-sha256$2$73616c74$" + digest, "passwd"),
              Check::DoesNotMatch);
}

TEST(PassphraseDigest, NeverMatchesWithoutAReadableDigest)
{
    EXPECT_EQ(PassphraseDigest::Verify("", "anything"), Check::NotSet);
    // A key field of the right length, so an entry that ends in it is refused because of another
    // field.
    const QString digest64 = QString(64, 'a');
    // The counts 0, -1 and 99999999999, which exceeds 32 bits, must be refused before any
    // derivation is tried.
    for (const QString& stored : {
             QString("kiosk2026"), // the passphrase itself, where its digest belongs
             "pbkdf2-sha1$1$73616c74$" + digest64,
             "pbkdf2-sha256$0$73616c74$" + digest64,
             "pbkdf2-sha256$-1$73616c74$" + digest64,
             "pbkdf2-sha256$99999999999$73616c74$" + digest64,
             "pbkdf2-sha256$1$7361zz74$" + digest64,
             "pbkdf2-sha256$1$$" + digest64,
             // Digits of other scripts, which hex decoding would drop: an empty salt.
             QString::fromUtf8("pbkdf2-sha256$1$\u0660\u0661$") + digest64,
             QString::fromUtf8("pbkdf2-sha256$1$\uff17\uff13$") + digest64,
             "pbkdf2-sha256$1$73616c74$" + QString(62, 'a'),
             "pbkdf2-sha256$1$73616c74$" + digest64 + "$",
         })
        EXPECT_EQ(PassphraseDigest::Verify(stored, "kiosk2026"), Check::Unreadable)
            << stored.toStdString();
}

TEST(PassphraseDigest, IsNotMadeForAnEmptyPassphrase)
{
    // Verify reports an empty digest as NotSet, so storing this result sets no passphrase.
    EXPECT_EQ(PassphraseDigest::Create(""), "");
}

} // namespace
