/*
 * Holds one response between the command that announces it and the GET RESPONSE that takes it.
 */
#include "PendingResponse.h"

std::uint16_t PendingResponse::Offer(Bytes data)
{
    data_ = std::move(data);
    return StatusWord::BytesAvailable(data_.size());
}

void PendingResponse::Expire(const CommandApdu& command)
{
    if (command.ins != Instruction::GetResponse)
        data_.clear();
}

Bytes PendingResponse::Fetch(const CommandApdu& command)
{
    if (command.p1 != 0 || command.p2 != 0)
        return Response(StatusWord::WrongParameters);
    if (data_.empty())
        return Response(StatusWord::ConditionsNotSatisfied);
    if (!command.le || static_cast<std::size_t>(*command.le) != data_.size())
        return Response(StatusWord::CorrectLength(data_.size()));
    // The swap empties data_, so the data can be fetched once only; a wrong Le returned earlier
    // and left it for another try.
    Bytes data;
    data.swap(data_);
    return Response(StatusWord::Ok, data);
}
