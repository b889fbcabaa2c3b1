#pragma once

#include <QByteArray>

#include <cstdint>

// Tag, length, value: a tag of one byte, or of two when above FF; a definite length in one
// byte below 80, otherwise 81 or 82 and the length.
QByteArray Tlv(std::uint16_t tag, const QByteArray& value);
