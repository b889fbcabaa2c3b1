/*
 * Replays fuzzer input as card answers: Transmit takes a kind byte, a length byte and the answer
 * from m_answers, moves m_next past them and records the exchange, which StatusWordOf can then
 * read.
 */
#include "StreamedPcsc.h"

#include <algorithm>

namespace {

// What a transmit that fails returns, one in four times.
constexpr LONG Failures[] = {SCARD_W_REMOVED_CARD, SCARD_E_COMM_DATA_LOST, SCARD_W_RESET_CARD,
                             SCARD_E_NOT_TRANSACTED};

} // namespace

LONG StreamedPcsc::Transmit(SCARDHANDLE, const SCARD_IO_REQUEST*, const BYTE* command,
                            DWORD commandLength, BYTE* answer, DWORD& answerLength)
{
    Exchange exchange;
    exchange.command =
        QByteArray(reinterpret_cast<const char*>(command), static_cast<qsizetype>(commandLength));
    if (m_next + 2 > m_answers.size()) {
        exchange.result = SCARD_W_REMOVED_CARD;
    } else {
        const quint8 kind = static_cast<quint8>(m_answers.at(m_next));
        const qsizetype length = static_cast<quint8>(m_answers.at(m_next + 1));
        // mid stops at the input's end: a length of 200 with 5 bytes left gives 5, and m_next then
        // lies past the end, so the next transmit reports the card removed.
        exchange.answer = m_answers.mid(m_next + 2, length);
        m_next += 2 + length;
        if (kind % 16 < std::size(Failures))
            exchange.result = Failures[kind % 16];
        else if (static_cast<DWORD>(exchange.answer.size()) > answerLength)
            exchange.result = SCARD_E_INSUFFICIENT_BUFFER;
    }
    // A failed exchange hands out no bytes and a length of 0, yet its input stays consumed.
    if (exchange.result != SCARD_S_SUCCESS)
        exchange.answer.clear();
    std::copy(exchange.answer.begin(), exchange.answer.end(), answer);
    answerLength = static_cast<DWORD>(exchange.answer.size());
    m_exchanges.append(exchange);
    return exchange.result;
}

int StatusWordOf(const StreamedPcsc::Exchange& exchange)
{
    const QByteArray& answer = exchange.answer;
    if (exchange.result != SCARD_S_SUCCESS || answer.size() < 2)
        return -1;
    // The casts prevent sign extension where char is signed: 90 00 gives 0x90 << 8 | 0x00 =
    // 0x9000.
    return static_cast<quint8>(answer.at(answer.size() - 2)) << 8 |
           static_cast<quint8>(answer.back());
}
