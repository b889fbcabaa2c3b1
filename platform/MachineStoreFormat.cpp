#include "MachineStoreFormat.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <optional>

namespace MachineStoreFormat {

namespace {

constexpr QByteArrayView Tag("QMS1");
constexpr qsizetype DigestSize = 32;

QByteArray Digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

void AppendNumber(QByteArray& file, quint32 number)
{
    char bytes[4];
    qToLittleEndian(number, bytes);
    file.append(bytes, 4);
}

void AppendBlock(QByteArray& file, const QByteArray& block)
{
    AppendNumber(file, static_cast<quint32>(block.size()));
    file.append(block);
}

// Reads the body front to back; every read checks that the bytes are there.
class BodyReader
{
public:
    explicit BodyReader(QByteArrayView body)
        : m_body(body)
    {}

    bool AtEnd() const { return m_offset == m_body.size(); }

    std::optional<QByteArrayView> Bytes(qsizetype count)
    {
        if (count > m_body.size() - m_offset)
            return std::nullopt;
        const QByteArrayView bytes = m_body.sliced(m_offset, count);
        m_offset += count;
        return bytes;
    }

    std::optional<quint32> Number()
    {
        const std::optional<QByteArrayView> bytes = Bytes(4);
        if (!bytes)
            return std::nullopt;
        return qFromLittleEndian<quint32>(bytes->data());
    }

    std::optional<QByteArrayView> Block()
    {
        const std::optional<quint32> length = Number();
        if (!length)
            return std::nullopt;
        return Bytes(static_cast<qsizetype>(*length));
    }

private:
    QByteArrayView m_body;
    qsizetype m_offset = 0;
};

std::optional<Value> ReadValue(BodyReader& reader)
{
    const std::optional<QByteArrayView> type = reader.Bytes(1);
    if (!type)
        return std::nullopt;
    const auto typeCode = static_cast<quint8>(type->front());
    if (typeCode != quint8(ValueType::String) && typeCode != quint8(ValueType::Binary))
        return std::nullopt;
    const std::optional<QByteArrayView> name = reader.Block();
    if (!name)
        return std::nullopt;
    const std::optional<QByteArrayView> data = reader.Block();
    if (!data)
        return std::nullopt;
    return Value{QString::fromUtf8(*name), static_cast<ValueType>(typeCode), data->toByteArray()};
}

} // namespace

QByteArray Encode(const QList<Value>& values)
{
    QByteArray file(Tag.data(), Tag.size());
    AppendNumber(file, static_cast<quint32>(values.size()));
    for (const Value& value : values) {
        file.append(static_cast<char>(value.type));
        AppendBlock(file, value.name.toUtf8());
        AppendBlock(file, value.data);
        if (file.size() > MaxFileSize - DigestSize)
            return {};
    }
    file.append(Digest(file));
    return file;
}

QList<Value> Decode(const QByteArray& file)
{
    if (file.size() > MaxFileSize || file.size() < Tag.size() + 4 + DigestSize)
        return {};
    const QByteArrayView body = QByteArrayView(file).first(file.size() - DigestSize);
    if (!body.startsWith(Tag) || Digest(body) != QByteArrayView(file).last(DigestSize))
        return {};

    BodyReader reader(body.sliced(Tag.size()));
    const std::optional<quint32> count = reader.Number();
    if (!count)
        return {};
    QList<Value> values;
    for (quint32 i = 0; i < *count; ++i) {
        std::optional<Value> value = ReadValue(reader);
        if (!value)
            return {};
        values.append(std::move(*value));
    }
    return reader.AtEnd() ? values : QList<Value>();
}

} // namespace MachineStoreFormat
