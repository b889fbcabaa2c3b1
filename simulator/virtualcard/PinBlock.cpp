/*
 * Packs a PIN of decimal digits into the fixed block that VERIFY carries.
 */
#include "PinBlock.h"

#include <stdexcept>

namespace {

constexpr std::size_t BlockLength = 8;
constexpr std::size_t MostDigits = 2 * (BlockLength - 1);

} // namespace

Bytes PinBlock(std::string_view pin)
{
    if (pin.empty() || pin.size() > MostDigits)
        throw std::invalid_argument("a PIN has 1 to 14 digits");
    Bytes block(BlockLength, 0xFF);
    block[0] = static_cast<std::uint8_t>(0x20 + pin.size());
    for (std::size_t i = 0; i < pin.size(); ++i) {
        if (pin[i] < '0' || pin[i] > '9')
            throw std::invalid_argument("a PIN has decimal digits only");
        const int digit = pin[i] - '0';
        std::uint8_t& target = block[1 + i / 2];
        // An even index writes the high nibble and leaves F in the low one; the next digit
        // replaces that F. For 123 the bytes go 1F, 12, 3F, after the leading 23.
        target = i % 2 == 0 ? static_cast<std::uint8_t>(digit << 4 | 0x0F)
                            : static_cast<std::uint8_t>((target & 0xF0) | digit);
    }
    return block;
}
