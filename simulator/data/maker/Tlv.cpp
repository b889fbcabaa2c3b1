/*
 * Builds one item front to back; nested items are encoded first and passed in as the value.
 */
#include "Tlv.h"

QByteArray Tlv(std::uint16_t tag, const QByteArray& value)
{
    QByteArray record;
    if (tag > 0xFF)
        record.append(static_cast<char>(tag >> 8));
    record.append(static_cast<char>(tag & 0xFF));
    const qsizetype length = value.size();
    // 300 bytes give 82 01 2C and 200 give 81 C8; the length must fit two bytes.
    if (length >= 0x100)
        record.append(static_cast<char>(0x82)).append(static_cast<char>(length >> 8));
    else if (length >= 0x80)
        record.append(static_cast<char>(0x81));
    record.append(static_cast<char>(length & 0xFF));
    return record + value;
}
