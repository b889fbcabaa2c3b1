/*
 * Asks PC/SC for one reader's state and copies the event flags and the ATR out of the call's
 * structure. Any result but success, a timeout included, gives nullopt.
 */
#include "ReaderStatus.h"

#include <algorithm>

std::optional<ReaderStatus> QueryReader(PcscApi& pcsc, SCARDCONTEXT context, const QString& reader,
                                        DWORD currentState, DWORD timeoutMs)
{
    // Kept in a variable because szReader points into it during the call.
    const QByteArray name = reader.toUtf8();
    SCARD_READERSTATE state{};
    state.szReader = name.constData();
    state.dwCurrentState = currentState;
    if (pcsc.GetStatusChange(context, timeoutMs, &state, 1) != SCARD_S_SUCCESS)
        return std::nullopt;
    // Bounded by the array, so that a larger reported length cannot read past it.
    const DWORD atrLength = std::min<DWORD>(state.cbAtr, sizeof state.rgbAtr);
    return ReaderStatus{state.dwEventState, QByteArray(reinterpret_cast<const char*>(state.rgbAtr),
                                                       static_cast<qsizetype>(atrLength))};
}
