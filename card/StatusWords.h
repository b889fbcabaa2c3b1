#pragma once

#include <QtGlobal>

// The status bytes of card answers that the card layer acts on.
namespace StatusWord {

// 90 00: the command completed.
constexpr quint8 CompletedSw1 = 0x90;
constexpr quint8 CompletedSw2 = 0x00;

// 61 xx: the command completed and xx bytes of answer wait for GET RESPONSE.
constexpr quint8 ResponseWaiting = 0x61;

// 6C xx: the Le was wrong; xx is the one to ask again with.
constexpr quint8 WrongLength = 0x6C;

} // namespace StatusWord
