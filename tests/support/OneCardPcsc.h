#pragma once

#include "PcscApi.h"

// PC/SC with one reader, "Fed Reader 00", that always holds a card of ATR 3B 00 and lets every
// connection through, for card answers fed without a daemon: a subclass answers the commands.
class OneCardPcsc : public PcscApi
{
public:
    LONG EstablishContext(DWORD scope, SCARDCONTEXT& context) override;
    LONG ReleaseContext(SCARDCONTEXT context) override;
    LONG IsValidContext(SCARDCONTEXT context) override;
    LONG ListReaders(SCARDCONTEXT context, char* names, DWORD& length) override;
    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                         DWORD count) override;
    LONG Connect(SCARDCONTEXT context, const char* reader, DWORD shareMode,
                 DWORD preferredProtocols, SCARDHANDLE& card, DWORD& activeProtocol) override;
    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override;

private:
    SCARDCONTEXT m_lastContext = 0;
};
