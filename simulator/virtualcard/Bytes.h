#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The byte strings a card and its reader exchange.
using Bytes = std::vector<std::uint8_t>;

// Parses hexadecimal text such as "00 A4 08 0C" or "3B9813"; blanks between digit pairs are
// optional. Throws std::invalid_argument on anything else.
Bytes Hex(std::string_view text);

// Upper-case hexadecimal, two digits a byte, the separator between bytes.
std::string ToHex(const Bytes& bytes, std::string_view separator = " ");

// The parts one after the other.
Bytes Concat(std::initializer_list<Bytes> parts);
