/*
 * Converts between byte strings and hexadecimal text, and joins byte strings. Hex takes two digits
 * at a time through DigitValue, which reports a non-digit as -1 so that one check covers both
 * digits.
 */
#include "Bytes.h"

#include <cctype>
#include <stdexcept>

namespace {

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

} // namespace

Bytes Hex(std::string_view text)
{
    Bytes bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const int high = DigitValue(text[i]);
        // A lone last digit also gets -1, so "3B9" throws. Blanks are skipped only before a pair,
        // so "3 B" throws too.
        const int low = i + 1 < text.size() ? DigitValue(text[i + 1]) : -1;
        if (high < 0 || low < 0)
            throw std::invalid_argument("not hexadecimal bytes: \"" + std::string(text) + "\"");
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

std::string ToHex(const Bytes& bytes, std::string_view separator)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The separator precedes each byte but the first; empty input gives empty text.
        if (i > 0)
            text += separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}
