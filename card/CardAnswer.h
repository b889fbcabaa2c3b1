#pragma once

#include "CardResult.h"
#include "PcscApi.h"
#include "StatusWords.h"

#include <QByteArray>

// One command's exchange with the card on the T=0 protocol: the transmit result and the
// bytes that came back, status word included.
struct CardAnswer
{
    LONG result = SCARD_S_SUCCESS;
    QByteArray response;

    // The card answered with at least a status word; anything shorter is a failed exchange,
    // as when the card has left the reader, or the reader or the daemon went away.
    bool Complete() const { return result == SCARD_S_SUCCESS && response.size() >= 2; }
    bool Succeeded() const
    {
        return Complete() && Sw1() == StatusWord::CompletedSw1 && Sw2() == StatusWord::CompletedSw2;
    }
    // The card answered with this first status byte, whatever the second.
    bool Sw1Is(quint8 sw1) const { return Complete() && Sw1() == sw1; }

    // The status word; zero when the exchange brought none.
    quint8 Sw1() const;
    quint8 Sw2() const;

    // The response without its status word.
    QByteArray Data() const;

    // Done when the command completed (90 00), else as Failure gives.
    CardResult Result() const;
    // The result of an answer that is not the one the command needs: Refused when the card
    // answered; for an exchange without a status word the code's failure, or a lost card when
    // the command got through.
    CardResult Failure() const;
};

// Sends the command with the T=0 protocol control information and room for receiveLength
// bytes of answer.
CardAnswer Transmit(PcscApi& pcsc, SCARDHANDLE card, const QByteArray& command,
                    DWORD receiveLength);
