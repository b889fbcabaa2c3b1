#include "MachineStore.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace {

using MachineStoreFormat::Value;

// Permission bits do not stop root, so the file system itself is asked: the folder must take
// a new file (every write renames one over the store) and an existing store must open for
// writing.
bool OpenWithFullAccess(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.machine-store-XXXXXX"));
    if (!probe.open())
        return false;
    if (!info.exists())
        return true;
    QFile store(fileName);
    return store.open(QIODevice::WriteOnly | QIODevice::Append);
}

QList<Value> ReadValues(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MachineStoreFormat::MaxFileSize)
        return {};
    return MachineStoreFormat::Decode(file.readAll());
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

MachineStore::MachineStore()
    : MachineStore(DefaultFileName())
{}

MachineStore::MachineStore(const QString& fileName)
    : m_fileName(fileName)
    , m_open(OpenWithFullAccess(fileName))
{}

QString MachineStore::DefaultFileName()
{
    const QString fromEnvironment = qEnvironmentVariable("QUILLARINE_MACHINE_STORE");
    return fromEnvironment.isEmpty() ? QStringLiteral("/etc/quillarine/machine.store")
                                     : fromEnvironment;
}

bool MachineStore::ValueExists(const QString& name) const
{
    return Find(name).has_value();
}

std::optional<QString> MachineStore::ReadString(const QString& name) const
{
    const std::optional<QByteArray> data = Read(name, ValueType::String);
    return data ? std::optional<QString>(QString::fromUtf8(*data)) : std::nullopt;
}

std::optional<QByteArray> MachineStore::ReadBinary(const QString& name) const
{
    return Read(name, ValueType::Binary);
}

bool MachineStore::WriteString(const QString& name, const QString& value)
{
    return Write(name, ValueType::String, value.toUtf8());
}

bool MachineStore::WriteBinary(const QString& name, const QByteArray& data)
{
    return Write(name, ValueType::Binary, data);
}

std::optional<Value> MachineStore::Find(const QString& name) const
{
    if (!m_open)
        return std::nullopt;
    for (const Value& value : ReadValues(m_fileName)) {
        if (SameName(value.name, name))
            return value;
    }
    return std::nullopt;
}

std::optional<QByteArray> MachineStore::Read(const QString& name, ValueType type) const
{
    const std::optional<Value> value = Find(name);
    if (!value || value->type != type)
        return std::nullopt;
    return value->data;
}

bool MachineStore::Write(const QString& name, ValueType type, const QByteArray& data)
{
    if (!m_open)
        return false;
    QList<Value> values = ReadValues(m_fileName);
    const auto existing = std::find_if(values.begin(), values.end(), [&](const Value& value) {
        return SameName(value.name, name);
    });
    if (existing != values.end())
        *existing = Value{existing->name, type, data};
    else
        values.append(Value{name, type, data});
    const QByteArray file = MachineStoreFormat::Encode(values);
    return !file.isEmpty() && WriteFileAtomically(m_fileName, file);
}
