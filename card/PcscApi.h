#pragma once

#include <PCSC/winscard.h>

// The PC/SC calls that the card layer makes, one for one, so that card answers can come from
// somewhere other than a reader: a test or a fuzzer. The card layer reaches PC/SC only
// through this; outside a test it is the daemon's client library.
class PcscApi
{
public:
    virtual ~PcscApi();

    virtual LONG EstablishContext(DWORD scope, SCARDCONTEXT& context) = 0;
    virtual LONG ReleaseContext(SCARDCONTEXT context) = 0;
    virtual LONG IsValidContext(SCARDCONTEXT context) = 0;
    // A null names buffer asks only for the length the names need.
    virtual LONG ListReaders(SCARDCONTEXT context, char* names, DWORD& length) = 0;
    virtual LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                                 DWORD count) = 0;
    virtual LONG Connect(SCARDCONTEXT context, const char* reader, DWORD shareMode,
                         DWORD preferredProtocols, SCARDHANDLE& card, DWORD& activeProtocol) = 0;
    virtual LONG Disconnect(SCARDHANDLE card, DWORD disposition) = 0;
    // On entry answerLength is the room in answer; on return, what the card sent.
    virtual LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* protocol, const BYTE* command,
                          DWORD commandLength, BYTE* answer, DWORD& answerLength) = 0;
};

// The process's PC/SC: pcsc-lite's client library, talking to the daemon.
PcscApi& SystemPcsc();
