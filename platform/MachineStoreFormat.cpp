#include "MachineStoreFormat.h"

#include <QByteArrayView>

namespace MachineStoreFormat {

namespace {

constexpr char FormatLine[] = "quillarine-machine-store 1";
constexpr QByteArrayView StringType("string");
constexpr QByteArrayView BinaryType("binary");

// The cast matters where char is signed: byte 0xC3 of a UTF-8 letter would be negative there,
// hence below 0x20, and count as a control byte.
bool IsControl(char byte)
{
    return static_cast<uchar>(byte) < 0x20 || byte == 0x7F;
}

bool IsValidName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char byte : name) {
        if (byte == '=' || byte == ' ' || IsControl(byte))
            return false;
    }
    return true;
}

bool HasName(const QList<Value>& values, const QString& name)
{
    for (const Value& value : values) {
        if (SameName(value.name, name))
            return true;
    }
    return false;
}

int HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// Two hexadecimal digits as one byte; nothing when either is not one.
std::optional<char> HexByte(char high, char low)
{
    const int highValue = HexDigit(high);
    const int lowValue = HexDigit(low);
    if (highValue < 0 || lowValue < 0)
        return std::nullopt;
    // The shift binds tighter than the "|": digits 4 and 1 give 4 << 4 | 1 = 0x41.
    return static_cast<char>(highValue << 4 | lowValue);
}

QByteArray QuotedString(QByteArrayView text)
{
    QByteArray quoted = "\"";
    for (const char byte : text) {
        switch (byte) {
        case '\\':
            quoted += "\\\\";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            // Bytes from 0x80 up are not control bytes, so multi-byte characters pass through
            // unchanged; byte 0x1B becomes \x1B.
            if (IsControl(byte))
                quoted += "\\x" + QByteArray(1, byte).toHex().toUpper();
            else
                quoted += byte;
        }
    }
    return quoted + '"';
}

std::optional<QByteArray> UnquotedString(QByteArrayView quoted)
{
    // The size test is needed because a lone quote both starts and ends with one, and the slice
    // below would get length -1.
    if (quoted.size() < 2 || !quoted.startsWith('"') || !quoted.endsWith('"'))
        return std::nullopt;
    const QByteArrayView inner = quoted.sliced(1, quoted.size() - 2);
    QByteArray text;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const char byte = inner[i];
        if (byte == '"' || IsControl(byte))
            return std::nullopt;
        if (byte != '\\') {
            text += byte;
            continue;
        }
        // Steps onto the escaped character. A backslash that ends the inner text has none: it
        // stood before the closing quote, so the string was never closed.
        if (++i == inner.size())
            return std::nullopt;
        switch (inner[i]) {
        case '\\':
        case '"':
            text += inner[i];
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'x': {
            // i stands on the x, so two digits need three characters from here: for an inner text
            // of \x1B, size 4 and i = 1 leave exactly 3.
            if (inner.size() - i < 3)
                return std::nullopt;
            const std::optional<char> escaped = HexByte(inner[i + 1], inner[i + 2]);
            // Only a control byte needs the escape: the text stays valid UTF-8.
            if (!escaped || !IsControl(*escaped))
                return std::nullopt;
            text += *escaped;
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return text;
}

std::optional<QByteArray> HexBytes(QByteArrayView hex)
{
    // An even size keeps hex[i + 1] in range. No digits at all give an empty array, which is a
    // value and not a failure.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const std::optional<char> byte = HexByte(hex[i], hex[i + 1]);
        if (!byte)
            return std::nullopt;
        bytes += *byte;
    }
    return bytes;
}

// One value line; nothing with the problem when it is not one.
std::optional<Value> DecodeLine(QByteArrayView line, QString& problem)
{
    const qsizetype equals = line.indexOf('=');
    // Without "=" the name is empty and IsValidName refuses it, so the code after that check has a
    // real position. Only the first "=" separates; the data may hold more.
    const QByteArrayView name = line.first(equals < 0 ? 0 : equals);
    if (!IsValidName(name)) {
        problem = QStringLiteral("no valid name before \"=\"");
        return std::nullopt;
    }
    const QByteArrayView typed = line.sliced(equals + 1);
    const qsizetype colon = typed.indexOf(':');
    const QByteArrayView type = typed.first(colon < 0 ? 0 : colon);
    // Without a colon this is sliced(0), still in range, and the colon >= 0 tests below keep the
    // data from being used.
    const QByteArrayView data = typed.sliced(colon + 1);
    std::optional<QByteArray> bytes;
    Value value{QString::fromUtf8(name), ValueType::Binary, {}};
    if (colon >= 0 && type == StringType) {
        value.type = ValueType::String;
        bytes = UnquotedString(data);
    } else if (colon >= 0 && type == BinaryType) {
        bytes = HexBytes(data);
    } else {
        problem = QStringLiteral("no type \"string:\" or \"binary:\" after \"=\"");
        return std::nullopt;
    }
    if (!bytes) {
        problem = value.type == ValueType::String
                      ? QStringLiteral("the string is not one quoted, escaped text")
                      : QStringLiteral("the binary data is not pairs of hexadecimal digits");
        return std::nullopt;
    }
    value.data = std::move(*bytes);
    return value;
}

Decoded Malformed(const QString& problem)
{
    return Decoded{{}, problem};
}

struct Line
{
    qsizetype number; // counted from 1 with the blank lines, as an editor shows them
    QByteArrayView text;
};

// The lines that are not blank, each without what an editor leaves at its end: the carriage
// return of CR LF, and blanks or tabs after the value. A blank anywhere else is the line's own
// text: inside a string's quotes it is data, and before a name or a value it breaks the line.
QList<Line> FilledLines(QByteArrayView file)
{
    QList<Line> lines;
    qsizetype number = 0;
    for (qsizetype start = 0; start < file.size();) {
        qsizetype end = file.indexOf('\n', start);
        if (end < 0)
            end = file.size();
        QByteArrayView text = file.sliced(start, end - start);
        start = end + 1;
        ++number;
        if (text.endsWith('\r'))
            text.chop(1);
        while (text.endsWith(' ') || text.endsWith('\t'))
            text.chop(1);
        if (!text.isEmpty())
            lines.append({number, text});
    }
    return lines;
}

} // namespace

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> Encode(const QList<Value>& values)
{
    QByteArray file = QByteArray(FormatLine) + '\n';
    QList<Value> written;
    for (const Value& value : values) {
        const QByteArray name = value.name.toUtf8();
        // The new name is compared with the values already written, since the full list would
        // match the value itself.
        if (!IsValidName(name) || HasName(written, value.name))
            return std::nullopt;
        file += name + '=';
        if (value.type == ValueType::String) {
            if (!QByteArrayView(value.data).isValidUtf8())
                return std::nullopt;
            file += StringType.toByteArray() + ':' + QuotedString(value.data);
        } else {
            file += BinaryType.toByteArray() + ':' + value.data.toHex();
        }
        file += '\n';
        // Checked after each value, so an oversized list stops soon after passing the limit.
        if (file.size() > MaxFileSize)
            return std::nullopt;
        written.append(value);
    }
    return file;
}

Decoded Decode(const QByteArray& file)
{
    if (file.size() > MaxFileSize)
        return Malformed(QStringLiteral("larger than %1 bytes").arg(MaxFileSize));
    if (!file.isValidUtf8())
        return Malformed(QStringLiteral("not UTF-8 text"));
    const QList<Line> lines = FilledLines(file);
    if (lines.isEmpty() || lines.front().text != QByteArrayView(FormatLine))
        return Malformed(QStringLiteral("line %1 is not \"%2\"")
                             .arg(lines.isEmpty() ? 1 : lines.front().number)
                             .arg(QLatin1String(FormatLine)));

    Decoded decoded;
    for (const Line& line : lines.sliced(1)) {
        QString problem;
        std::optional<Value> value = DecodeLine(line.text, problem);
        if (value && HasName(decoded.values, value->name))
            problem = QStringLiteral("the name \"%1\" was given before").arg(value->name);
        if (!problem.isEmpty())
            return Malformed(QStringLiteral("line %1: %2").arg(line.number).arg(problem));
        decoded.values.append(std::move(*value));
    }
    return decoded;
}

} // namespace MachineStoreFormat
