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

    // True when the card accepted the PIN. Only 4 to 12 digits are put to the card; any
    // other entry is refused before a command is sent.
    bool VerifyPin(const QString& pin);
    // Has the card sign, with its authentication key, the SHA-1 digest of a fresh salt, the
    // declaration text and the challenge. The salt is replaced once the card is connected;
    // the signature is appended to the stream. True when the stream received a signature.
    bool SignChallenge(const QByteArray& challenge, QByteArray& salt, QBuffer& signature);

private:
    bool VerifyConnected(const QString& pin, SCARDHANDLE card);
    bool SignConnected(const QByteArray& challenge, QByteArray& salt, SCARDHANDLE card,
                       QBuffer& signature);
    // The action on a connection to the card that one look finds.
    bool WithCardOnce(const CardAccess::CardAction& action);

    CardAccess& m_access;
};
