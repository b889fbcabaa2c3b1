#pragma once

#include <QString>

// The exit passphrase is kept only as a salted PBKDF2-SHA-256 digest, in the self-describing
// form "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>"; the text itself is never stored.
namespace PassphraseDigest {

enum class Check {
    Matches,
    DoesNotMatch,
    NotSet,     // no digest is configured: nothing can match
    Unreadable, // the configured value is not a digest of this form: nothing can match
};

// A digest of the passphrase with a fresh random salt. Empty for an empty passphrase, which
// must never be accepted (a cancelled prompt gives an empty text), and where OpenSSL fails.
QString Create(const QString& passphrase);

// Compares the typed text with the stored digest in constant time. An empty text never
// matches.
Check Verify(const QString& stored, const QString& typed);

} // namespace PassphraseDigest
