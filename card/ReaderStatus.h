#pragma once

#include "CardResult.h"
#include "PcscApi.h"

#include <QByteArray>
#include <QString>

// What one state query of a reader reported.
struct ReaderStatus
{
    DWORD eventState = 0;
    QByteArray atr;

    bool Present() const { return (eventState & SCARD_STATE_PRESENT) != 0; }
};

// Asks for the state of the reader, waiting up to timeoutMs for it to differ from
// currentState. A failed query (a time-out included) gives its code's result.
CardValue<ReaderStatus> QueryReader(PcscApi& pcsc, SCARDCONTEXT context, const QString& reader,
                                    DWORD currentState, DWORD timeoutMs);
