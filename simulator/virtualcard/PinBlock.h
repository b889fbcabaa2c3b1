#pragma once

#include "Bytes.h"

#include <string_view>

// The 8-byte PIN block of VERIFY: 0x20 plus the number of digits, then the digits packed two
// a byte, high nibble first, every nibble after the last digit F. Throws
// std::invalid_argument for anything but 1 to 14 decimal digits.
Bytes PinBlock(std::string_view pin);
