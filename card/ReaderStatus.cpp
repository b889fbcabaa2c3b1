#include "ReaderStatus.h"

#include <algorithm>

CardValue<ReaderStatus> QueryReader(PcscApi& pcsc, SCARDCONTEXT context, const QString& reader,
                                    DWORD currentState, DWORD timeoutMs)
{
    const QByteArray name = reader.toUtf8();
    SCARD_READERSTATE state{};
    state.szReader = name.constData();
    state.dwCurrentState = currentState;
    const LONG result = pcsc.GetStatusChange(context, timeoutMs, &state, 1);
    if (result != SCARD_S_SUCCESS)
        return ResultOf(result);
    const DWORD atrLength = std::min<DWORD>(state.cbAtr, sizeof state.rgbAtr);
    return ReaderStatus{state.dwEventState, QByteArray(reinterpret_cast<const char*>(state.rgbAtr),
                                                       static_cast<qsizetype>(atrLength))};
}
