/*
 * Opens a shared T=0 connection to the card in one named reader, exchanges raw commands over it,
 * and closes it when the object goes.
 */
#include "PcscConnection.h"

#include <stdexcept>

PcscConnection::PcscConnection(const std::string& reader)
{
    LONG rv = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_);
    if (rv != SCARD_S_SUCCESS)
        throw std::runtime_error(std::string("SCardEstablishContext: ") + pcsc_stringify_error(rv));
    DWORD protocol = 0;
    rv = SCardConnect(context_, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0, &card_,
                      &protocol);
    if (rv != SCARD_S_SUCCESS) {
        // The destructor does not run when the constructor throws, so the context is released
        // here.
        SCardReleaseContext(context_);
        throw std::runtime_error(std::string("SCardConnect: ") + pcsc_stringify_error(rv));
    }
}

PcscConnection::~PcscConnection()
{
    SCardDisconnect(card_, SCARD_LEAVE_CARD);
    SCardReleaseContext(context_);
}

std::optional<Bytes> PcscConnection::Transmit(const Bytes& command)
{
    // Room for the longest short response, 256 data bytes and two status bytes. The call replaces
    // length with the number of bytes received.
    Bytes response(258);
    DWORD length = static_cast<DWORD>(response.size());
    if (SCardTransmit(card_, SCARD_PCI_T0, command.data(), static_cast<DWORD>(command.size()),
                      nullptr, response.data(), &length) != SCARD_S_SUCCESS)
        return std::nullopt;
    response.resize(length);
    return response;
}
