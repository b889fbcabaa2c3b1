#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the fuzz targets share: their input as bytes or as parts, and the check of a property.

inline QByteArray InputBytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input cut at its first count - 1 bytes FF (a byte that UTF-8 text never holds) into
// count parts; the parts that the input lacks are empty.
inline QByteArrayList InputParts(const std::uint8_t* data, std::size_t size, int count)
{
    const QByteArray input = InputBytes(data, size);
    QByteArrayList parts;
    qsizetype begin = 0;
    while (parts.size() + 1 < count) {
        const qsizetype end = input.indexOf('\xff', begin);
        if (end < 0)
            break;
        parts.append(input.mid(begin, end - begin));
        begin = end + 1;
    }
    parts.append(input.mid(begin));
    while (parts.size() < count)
        parts.append(QByteArray());
    return parts;
}

// A property that does not hold is a finding: libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__,        \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
