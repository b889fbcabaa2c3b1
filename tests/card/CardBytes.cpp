/*
 * Makes a deep copy with an explicit length, so zero bytes survive.
 */
#include "CardBytes.h"

QByteArray ToByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}
