/*
 * Splits short command APDUs into header, data and Le, and builds response APDUs by appending the
 * status word, high byte first.
 */
#include "Apdu.h"

std::optional<CommandApdu> CommandApdu::Parse(const Bytes& command)
{
    if (command.size() < 4)
        return std::nullopt;
    CommandApdu apdu{command[0], command[1], command[2], command[3], {}, std::nullopt};
    const std::size_t rest = command.size() - 4;
    if (rest == 0)
        return apdu;
    const int p3 = command[4];
    // A single byte after the header is Le, not Lc: B0 00 00 preceded by 00 and followed by 00
    // asks for 256 bytes.
    if (rest == 1) {
        apdu.le = p3 == 0 ? 256 : p3;
        return apdu;
    }
    // An Lc byte of 00 would start an extended APDU, which these cards do not speak.
    if (p3 == 0 || rest < 1 + static_cast<std::size_t>(p3) ||
        rest > 2 + static_cast<std::size_t>(p3))
        return std::nullopt;
    apdu.data.assign(command.begin() + 5, command.begin() + 5 + p3);
    // One byte beyond the data is Le: with Lc 02, rest is 3 without it and 4 with it.
    if (rest == 2 + static_cast<std::size_t>(p3)) {
        const int le = command.back();
        apdu.le = le == 0 ? 256 : le;
    }
    return apdu;
}

Bytes Response(std::uint16_t statusWord, const Bytes& data)
{
    Bytes response = data;
    response.push_back(static_cast<std::uint8_t>(statusWord >> 8));
    response.push_back(static_cast<std::uint8_t>(statusWord & 0xFF));
    return response;
}
