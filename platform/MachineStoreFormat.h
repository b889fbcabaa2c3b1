#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The file format of the machine store. All numbers are unsigned little-endian:
//
//   "QMS1"                       4 bytes, the format's tag
//   value count                  4 bytes
//   for each value:
//     type                       1 byte: 1 string, 2 binary
//     name length                4 bytes, then the name in UTF-8
//     data length                4 bytes, then the data (a string's data is its UTF-8 text)
//   SHA-256 of all bytes above   32 bytes
//
// Anything else is a corrupt file: another tag or type, a length past the end, bytes left
// over, a digest that does not match.
namespace MachineStoreFormat {

enum class ValueType : quint8 { String = 1, Binary = 2 };

struct Value
{
    QString name;
    ValueType type = ValueType::Binary;
    QByteArray data;
};

// The largest file the store reads or writes; a larger file is corrupt.
constexpr qsizetype MaxFileSize = 16 * 1024 * 1024;

// Empty when the values do not fit in MaxFileSize.
QByteArray Encode(const QList<Value>& values);

// Empty for a corrupt file as for an empty one.
QList<Value> Decode(const QByteArray& file);

} // namespace MachineStoreFormat
