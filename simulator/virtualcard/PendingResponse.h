#pragma once

#include "Apdu.h"

// Response data that a command announced with 61 xx and that GET RESPONSE fetches. It is
// offered to the very next command only, as over T=0.
class PendingResponse
{
public:
    // Keeps the data and gives the status word that announces it.
    std::uint16_t Offer(Bytes data);

    // Called for every command before it is handled; drops data that the command did not
    // fetch.
    void Expire(const CommandApdu& command);

    // GET RESPONSE: the data when Le asks for its exact length, 6C xx for another length.
    Bytes Fetch(const CommandApdu& command);

    void Clear() { data_.clear(); }

private:
    Bytes data_;
};
