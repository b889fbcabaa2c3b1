#pragma once

#include "Bytes.h"

#include <PCSC/winscard.h>

#include <optional>
#include <string>

// A T=0 connection to the card in a reader, through the PC/SC daemon.
class PcscConnection
{
public:
    // Throws std::runtime_error with the PC/SC error when no connection can be made.
    explicit PcscConnection(const std::string& reader);
    ~PcscConnection();
    PcscConnection(const PcscConnection&) = delete;
    PcscConnection& operator=(const PcscConnection&) = delete;

    // The response, or nothing when the exchange failed.
    std::optional<Bytes> Transmit(const Bytes& command);

private:
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
};
