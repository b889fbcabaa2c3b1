#pragma once

#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Which commands a script rule applies to: hexadecimal bytes where "??" stands for any
// byte, matching a whole command, or with a trailing "..." any command that starts so.
// "00 B0 ?? ?? FF" matches a READ BINARY of 255 bytes at any offset; "00 A4 ..." any
// SELECT.
class CommandPattern
{
public:
    // Throws std::invalid_argument for text that is not such a pattern.
    explicit CommandPattern(std::string_view text);

    bool Matches(const Bytes& command) const;

private:
    std::vector<std::optional<std::uint8_t>> bytes_;
    bool prefix_ = false;
};
