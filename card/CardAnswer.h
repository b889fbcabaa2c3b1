#pragma once

#include <PCSC/winscard.h>

#include <QByteArray>

// One command's exchange with the card on the T=0 protocol: the transmit result and the
// bytes that came back, status word included.
struct CardAnswer
{
    LONG result = SCARD_S_SUCCESS;
    QByteArray response;

    // The card answered with at least a status word; anything shorter is a failed exchange.
    bool Complete() const { return result == SCARD_S_SUCCESS && response.size() >= 2; }
    bool Succeeded() const { return Complete() && Sw1() == 0x90 && Sw2() == 0x00; }

    // The status word; zero when the exchange brought none.
    quint8 Sw1() const;
    quint8 Sw2() const;

    // The response without its status word.
    QByteArray Data() const;
};

// Sends the command with the T=0 protocol control information and room for receiveLength
// bytes of answer.
CardAnswer Transmit(SCARDHANDLE card, const QByteArray& command, DWORD receiveLength);
