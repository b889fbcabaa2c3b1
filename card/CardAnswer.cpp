/*
 * Sends one command to a card and takes the answer apart: Transmit keeps the call's code and the
 * bytes received, and the other methods read the two status bytes from the end, with the data
 * before them.
 */
#include "CardAnswer.h"

#include <algorithm>

quint8 CardAnswer::Sw1() const
{
    return response.size() >= 2 ? static_cast<quint8>(response.at(response.size() - 2)) : 0;
}

quint8 CardAnswer::Sw2() const
{
    return response.size() >= 2 ? static_cast<quint8>(response.back()) : 0;
}

QByteArray CardAnswer::Data() const
{
    return response.size() >= 2 ? response.first(response.size() - 2) : QByteArray();
}

CardResult CardAnswer::Result() const
{
    return Succeeded() ? CardResult{} : Failure();
}

CardResult CardAnswer::Failure() const
{
    if (Complete())
        return {CardOutcome::Refused};
    if (result != SCARD_S_SUCCESS)
        return ResultOf(result);
    // The call itself succeeded but brought no complete answer, which counts as a lost card.
    return {CardOutcome::CardGone};
}

CardAnswer Transmit(PcscApi& pcsc, SCARDHANDLE card, const QByteArray& command, DWORD receiveLength)
{
    CardAnswer answer;
    answer.response.resize(static_cast<qsizetype>(receiveLength));
    DWORD received = receiveLength;
    answer.result =
        pcsc.Transmit(card, SCARD_PCI_T0, reinterpret_cast<const BYTE*>(command.constData()),
                      static_cast<DWORD>(command.size()),
                      reinterpret_cast<BYTE*>(answer.response.data()), received);
    // The buffer already has its full size, so after a failure Sw1 and Sw2 would read bytes no
    // card sent.
    if (answer.result != SCARD_S_SUCCESS)
        answer.response.clear();
    else
        answer.response.resize(static_cast<qsizetype>(std::min(received, receiveLength)));
    return answer;
}
