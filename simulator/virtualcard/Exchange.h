#pragma once

#include "Bytes.h"

#include <ostream>

// One command the card received and the response it gave. A card pulled out during the
// exchange gave no response: the response is empty.
struct Exchange
{
    Bytes command;
    Bytes response;

    bool operator==(const Exchange&) const = default;
};

// "> command < response", so that a failed comparison in a test shows readable bytes.
std::ostream& operator<<(std::ostream& stream, const Exchange& exchange);
