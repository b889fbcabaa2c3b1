/*
 * Makes a salted, deliberately slow digest of a passphrase as one line of text and later checks
 * typed text against it. Create joins scheme, iteration count, salt and digest with dollar signs;
 * Verify has Parse take them apart, derives again with the stored salt and count, and compares.
 * Both go through Derive, whose empty result means failure.
 */
#include "PassphraseDigest.h"

#include "SecretWipe.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <optional>

#include <openssl/evp.h>

namespace PassphraseDigest {

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
// Used for new digests only: Verify takes the count from the stored text, so a change here leaves
// older ones valid. Above MaxIterations, Parse would refuse what Create writes.
constexpr int Iterations = 600000;
constexpr qsizetype SaltSize = 16;
constexpr qsizetype DigestSize = 32;
// A configured count above this would freeze the kiosk's exit prompt; none of ours has it.
constexpr int MaxIterations = 10000000;

struct StoredDigest
{
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

// OpenSSL's derivation wipes the HMAC keys it made from the passphrase; Qt's keeps them in
// freed memory. Our UTF-8 copy is wiped here.
QByteArray Derive(const QString& passphrase, const QByteArray& salt, int iterations)
{
    QByteArray utf8 = passphrase.toUtf8();
    QByteArray digest(DigestSize, Qt::Uninitialized);
    const bool derived = PKCS5_PBKDF2_HMAC(utf8.constData(), static_cast<int>(utf8.size()),
                                           reinterpret_cast<const unsigned char*>(salt.constData()),
                                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                           static_cast<int>(digest.size()),
                                           reinterpret_cast<unsigned char*>(digest.data())) == 1;
    WipeBytes(utf8, "passphrase UTF-8");
    return derived ? digest : QByteArray();
}

// QChar::isDigit would let in every script's digits, which QByteArray::fromHex then drops.
bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

std::optional<QByteArray> FromHex(const QString& text)
{
    // Two digits make one byte, so an odd number of them is refused, as is an empty part.
    if (text.isEmpty() || text.size() % 2 != 0 ||
        !std::all_of(text.begin(), text.end(), IsHexDigit))
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<StoredDigest> Parse(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != Scheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    const std::optional<QByteArray> salt = FromHex(parts.at(2));
    const std::optional<QByteArray> digest = FromHex(parts.at(3));
    // The digest's size is asked last, once the digest is known to exist.
    if (!ok || iterations < 1 || iterations > MaxIterations || !salt || !digest ||
        digest->size() != DigestSize)
        return std::nullopt;
    return StoredDigest{iterations, *salt, *digest};
}

// Looks at every byte whatever the first difference, so the time taken tells nothing.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differing bits gather here and are never cleared: 0x41 against 0x43 leaves 0x02 set,
    // whatever follows.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

QString Create(const QString& passphrase)
{
    if (passphrase.isEmpty())
        return QString();
    QByteArray salt(SaltSize, Qt::Uninitialized);
    // Drawn anew on each call, so the same passphrase given twice yields two different texts.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray digest = Derive(passphrase, salt, Iterations);
    if (digest.isEmpty())
        return QString();
    return Scheme + QLatin1Char('$') + QString::number(Iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toHex()) + QLatin1Char('$') +
           QString::fromLatin1(digest.toHex());
}

Check Verify(const QString& stored, const QString& typed)
{
    // The setting is judged before the typed text, so a missing or unreadable one is reported even
    // when nothing was typed.
    if (stored.isEmpty())
        return Check::NotSet;
    const std::optional<StoredDigest> digest = Parse(stored);
    if (!digest)
        return Check::Unreadable;
    if (typed.isEmpty())
        return Check::DoesNotMatch;
    // A failed derivation gives no bytes, while Parse lets only 32-byte digests through, so the
    // sizes differ and it cannot match.
    return SameBytes(Derive(typed, digest->salt, digest->iterations), digest->digest)
               ? Check::Matches
               : Check::DoesNotMatch;
}

} // namespace PassphraseDigest
