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

    // Done when the card carries a payment application with records of the kept form; the
    // records, status words included, are then in the stream. Refused when it answered with
    // none. A card lost midway leaves nothing in the stream.
    CardResult ReadPaymentCard(QBuffer& stream);
    CardResult FindPaymentApplication(SCARDCONTEXT context, const QString& reader, QBuffer& stream);
    // One application: its SELECT command, then records 0 to 5 of its first short file.
    bool TryPaymentApplication(const QByteArray& select, SCARDHANDLE card, QBuffer& stream);

private:
    // The card's answer. The first exchange that brings no status word is logged, and the
    // card counts as lost.
    CardAnswer Exchange(SCARDHANDLE card, const QByteArray& command);
    bool CardLost() const { return !m_loss.Done(); }

    CardAccess& m_access;
    // Why the card was lost in the application tried last; Done while it was not.
    CardResult m_loss;
};
