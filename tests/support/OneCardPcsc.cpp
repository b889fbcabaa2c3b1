/*
 * Answers each PC/SC call at once with fixed values, so card code runs without a reader.
 */
#include "OneCardPcsc.h"

#include <cstring>

LONG OneCardPcsc::EstablishContext(DWORD, SCARDCONTEXT& context)
{
    // Counts from 1, as IsValidContext takes 0 for no context.
    context = ++m_lastContext;
    return SCARD_S_SUCCESS;
}

LONG OneCardPcsc::ReleaseContext(SCARDCONTEXT)
{
    return SCARD_S_SUCCESS;
}

LONG OneCardPcsc::IsValidContext(SCARDCONTEXT context)
{
    return context != 0 ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

LONG OneCardPcsc::ListReaders(SCARDCONTEXT, char* names, DWORD& length)
{
    // The written zero and the literal's own end the name and the list: 13 + 2 = 15 bytes.
    static constexpr char Names[] = "Fed Reader 00\0";
    // Null names ask for the length only.
    if (names)
        std::memcpy(names, Names, sizeof Names);
    length = sizeof Names;
    return SCARD_S_SUCCESS;
}

LONG OneCardPcsc::GetStatusChange(SCARDCONTEXT, DWORD, SCARD_READERSTATE* states, DWORD)
{
    // Fills the first state only, so the caller passes at least one.
    states[0].dwEventState = SCARD_STATE_PRESENT | SCARD_STATE_CHANGED;
    states[0].cbAtr = 2;
    states[0].rgbAtr[0] = 0x3B;
    states[0].rgbAtr[1] = 0x00;
    return SCARD_S_SUCCESS;
}

LONG OneCardPcsc::Connect(SCARDCONTEXT, const char*, DWORD, DWORD, SCARDHANDLE& card,
                          DWORD& protocol)
{
    card = 1;
    protocol = SCARD_PROTOCOL_T0;
    return SCARD_S_SUCCESS;
}

LONG OneCardPcsc::Disconnect(SCARDHANDLE, DWORD)
{
    return SCARD_S_SUCCESS;
}
