/*
 * Forwards the card layer's PC/SC calls to the client library and hands its result codes back
 * unchanged. The forwarder keeps no state: contexts and card handles belong to the callers, who
 * pass them in with each call and must release them through the same interface.
 */
#include "PcscApi.h"

namespace {

class PcscLite final : public PcscApi
{
public:
    LONG EstablishContext(DWORD scope, SCARDCONTEXT& context) override
    {
        return SCardEstablishContext(scope, nullptr, nullptr, &context);
    }

    LONG ReleaseContext(SCARDCONTEXT context) override { return SCardReleaseContext(context); }

    LONG IsValidContext(SCARDCONTEXT context) override { return SCardIsValidContext(context); }

    LONG ListReaders(SCARDCONTEXT context, char* names, DWORD& length) override
    {
        // The null sets no reader group. The names come back as one run of null-terminated
        // strings, closed by an empty one.
        return SCardListReaders(context, nullptr, names, &length);
    }

    LONG GetStatusChange(SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                         DWORD count) override
    {
        return SCardGetStatusChange(context, timeoutMs, states, count);
    }

    LONG Connect(SCARDCONTEXT context, const char* reader, DWORD shareMode,
                 DWORD preferredProtocols, SCARDHANDLE& card, DWORD& activeProtocol) override
    {
        return SCardConnect(context, reader, shareMode, preferredProtocols, &card, &activeProtocol);
    }

    LONG Disconnect(SCARDHANDLE card, DWORD disposition) override
    {
        return SCardDisconnect(card, disposition);
    }

    LONG Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* protocol, const BYTE* command,
                  DWORD commandLength, BYTE* answer, DWORD& answerLength) override
    {
        // The null means that the protocol header of the answer is not wanted.
        return SCardTransmit(card, protocol, command, commandLength, nullptr, answer,
                             &answerLength);
    }
};

} // namespace

PcscApi::~PcscApi() = default;

PcscApi& SystemPcsc()
{
    // Built on the first call, once even if threads race for it, then shared by later callers.
    static PcscLite pcsc;
    return pcsc;
}
