#pragma once

#include "CardAccess.h"

#include <QByteArray>

class QBuffer;

// The identity card's PIN check and its authentication signature. Each takes one look for
// the card: a command sent twice would cost a PIN try or sign twice.
class CardAuthentication
{
public:
    explicit CardAuthentication(CardAccess& access)
        : m_access(access)
    {}

    // Done when the card accepted the PIN, Refused when it did not. Only 4 to 12 digits are
    // put to the card; any other entry is refused before a command is sent.
    CardResult VerifyPin(const QString& pin);
    // Has the card sign, with its authentication key, the SHA-1 digest of a fresh salt, the
    // declaration text and the challenge. The salt is replaced once the card is connected;
    // the signature is appended to the stream. Done when the stream received a signature;
    // Refused for an empty challenge and for a command the card did not take.
    CardResult SignChallenge(const QByteArray& challenge, QByteArray& salt, QBuffer& signature);

private:
    CardResult VerifyConnected(const QString& pin, SCARDHANDLE card);
    CardResult SignConnected(const QByteArray& challenge, QByteArray& salt, SCARDHANDLE card,
                             QBuffer& signature);
    // The action on a connection to the card that one look finds.
    CardResult WithCardOnce(const CardAccess::CardAction& action);

    CardAccess& m_access;
};
