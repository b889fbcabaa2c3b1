#pragma once

#include "Bytes.h"

#include <cstdint>
#include <optional>

// A short command APDU taken apart: header, command data, expected length.
struct CommandApdu
{
    std::uint8_t cla = 0;
    std::uint8_t ins = 0;
    std::uint8_t p1 = 0;
    std::uint8_t p2 = 0;
    Bytes data;
    // Le as a count: an Le byte of 00 asks for 256 bytes. Empty when the command has no Le.
    std::optional<int> le;

    // Nothing when the bytes are not a well-formed short APDU (fewer than 4 bytes, or an Lc
    // that disagrees with the length).
    static std::optional<CommandApdu> Parse(const Bytes& command);

    // P1 and P2 read as one offset, as READ BINARY carries it.
    int Offset() const { return p1 << 8 | p2; }
};

// Instruction bytes the card models know.
namespace Instruction {
constexpr std::uint8_t Verify = 0x20;
constexpr std::uint8_t ManageSecurityEnvironment = 0x22;
constexpr std::uint8_t PerformSecurityOperation = 0x2A;
constexpr std::uint8_t Select = 0xA4;
constexpr std::uint8_t ReadBinary = 0xB0;
constexpr std::uint8_t ReadRecord = 0xB2;
constexpr std::uint8_t GetResponse = 0xC0;
} // namespace Instruction

// Status words the card models answer with.
namespace StatusWord {
constexpr std::uint16_t Ok = 0x9000;
constexpr std::uint16_t WrongLength = 0x6700;
constexpr std::uint16_t SecurityNotSatisfied = 0x6982;
constexpr std::uint16_t PinBlocked = 0x6983;
constexpr std::uint16_t ConditionsNotSatisfied = 0x6985;
constexpr std::uint16_t NoCurrentFile = 0x6986;
constexpr std::uint16_t WrongData = 0x6A80;
constexpr std::uint16_t FileNotFound = 0x6A82;
constexpr std::uint16_t RecordNotFound = 0x6A83;
constexpr std::uint16_t WrongParameters = 0x6A86;
constexpr std::uint16_t ReferenceNotFound = 0x6A88;
constexpr std::uint16_t OffsetOutOfRange = 0x6B00;
constexpr std::uint16_t InstructionNotSupported = 0x6D00;

// 61 xx: xx bytes wait for a GET RESPONSE.
constexpr std::uint16_t BytesAvailable(std::size_t count)
{
    return static_cast<std::uint16_t>(0x6100 | (count & 0xFF));
}

// 6C xx: the command must be sent again with Le xx.
constexpr std::uint16_t CorrectLength(std::size_t count)
{
    return static_cast<std::uint16_t>(0x6C00 | (count & 0xFF));
}

// 63 Cx: wrong PIN, x tries left.
constexpr std::uint16_t TriesLeft(int tries)
{
    return static_cast<std::uint16_t>(0x63C0 | (tries & 0x0F));
}
} // namespace StatusWord

// A response APDU: the data, then the status word.
Bytes Response(std::uint16_t statusWord, const Bytes& data = {});
