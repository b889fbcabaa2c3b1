#pragma once

#include "CardAccess.h"

class QBuffer;
struct CardAnswer;

// Finds the payment application of a payment card and reads its records of the kept form.
class PaymentCardReader
{
public:
    explicit PaymentCardReader(CardAccess& access)
        : m_access(access)
    {}

    // True when the card carries a payment application with records of the kept form; the
    // records, status words included, are then in the stream. A card lost midway gives false
    // and leaves nothing in the stream.
    bool ReadPaymentCard(QBuffer& stream);
    bool FindPaymentApplication(SCARDCONTEXT context, const QString& reader, QBuffer& stream);
    // One application: its SELECT command, then records 0 to 5 of its first short file.
    bool TryPaymentApplication(const QByteArray& select, SCARDHANDLE card, QBuffer& stream);

private:
    // The card's answer. The first exchange that brings no status word is logged, and the
    // card counts as lost.
    CardAnswer Exchange(SCARDHANDLE card, const QByteArray& command);

    CardAccess& m_access;
    bool m_cardLost = false;
};
