#include "ElementaryFile.h"

Bytes ElementaryFile::ReadBinary(const CommandApdu& command) const
{
    // The top bit of P1 would select a file by short identifier, which these cards lack.
    if (command.p1 & 0x80)
        return Response(StatusWord::WrongParameters);
    if (!command.le || !command.data.empty())
        return Response(StatusWord::WrongLength);
    const std::size_t offset = command.Offset();
    if (offset >= content_.size())
        return Response(StatusWord::OffsetOutOfRange);
    const std::size_t left = content_.size() - offset;
    const std::size_t wanted = *command.le;
    if (wanted > left)
        return Response(StatusWord::CorrectLength(left));
    const auto first = content_.begin() + static_cast<std::ptrdiff_t>(offset);
    return Response(StatusWord::Ok, Bytes(first, first + static_cast<std::ptrdiff_t>(wanted)));
}
