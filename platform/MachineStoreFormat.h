#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The file format of the machine store, UTF-8 text that a technician can read and edit:
//
//   quillarine-machine-store 1
//   id=string:"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"
//   zoomlevel=binary:0000000000000040
//
// The first line names the format; every further line holds one value: its name, "=", its
// type, ":" and its data. Each line ends with a line feed (a carriage return before it is
// allowed; the last line may end without one). What an editor leaves is read past, and the
// writer never leaves it: blank lines, and blanks or tabs after a line's value.
//   name    one or more characters, none of them "=", a space or a control character; names
//           compare without letter case, and no name appears twice
//   string  the text between double quotes, its exact bytes: inside, \\ is a backslash, \" a
//           quote, \n, \r and \t those control characters, and \xHH (two hexadecimal digits)
//           any other byte below 0x20 or 0x7F; every other character stands for itself
//   binary  each byte as two hexadecimal digits, nothing for no bytes
// Anything else makes the whole file malformed: it is refused, never repaired.
namespace MachineStoreFormat {

enum class ValueType { String, Binary };

struct Value
{
    QString name;
    ValueType type = ValueType::Binary;
    QByteArray data; // a string's data is its UTF-8 text
};

bool SameName(const QString& a, const QString& b);

// The largest file the store reads or writes.
constexpr qsizetype MaxFileSize = 16 * 1024 * 1024;

// Nothing when a name cannot be written (see above), two names are the same, a string is not
// UTF-8, or the file would be larger than MaxFileSize.
std::optional<QByteArray> Encode(const QList<Value>& values);

// The values of a well-formed file; for a malformed one, no values and why not.
struct Decoded
{
    QList<Value> values;
    QString problem;

    bool IsWellFormed() const { return problem.isEmpty(); }
};

Decoded Decode(const QByteArray& file);

} // namespace MachineStoreFormat
