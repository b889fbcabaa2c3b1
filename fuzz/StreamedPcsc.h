#pragma once

#include "OneCardPcsc.h"

#include <QByteArray>
#include <QList>

// A card whose answers come one after the other from a fuzzer's input: each is a byte that
// picks the transmit result (mostly success), a length byte and that many bytes. The card is
// pulled out once the input runs out. Keeps every exchange, for the properties to look at.
class StreamedPcsc : public OneCardPcsc
{
public:
    struct Exchange
    {
        QByteArray command;
        LONG result = SCARD_S_SUCCESS;
        QByteArray answer;
    };

    explicit StreamedPcsc(QByteArray answers)
        : m_answers(std::move(answers))
    {}

    const QList<Exchange>& Exchanges() const { return m_exchanges; }

    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* protocol, const BYTE* command,
                  DWORD commandLength, BYTE* answer, DWORD& answerLength) override;

private:
    QByteArray m_answers;
    qsizetype m_next = 0;
    QList<Exchange> m_exchanges;
};

// The status word of an answer that ends in one, as 0x9000 for 90 00; -1 for a shorter one.
int StatusWordOf(const StreamedPcsc::Exchange& exchange);
