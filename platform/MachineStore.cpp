#include "MachineStore.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using MachineStoreFormat::Value;

// Each write puts a new file in the store's place, made by whoever writes: the kiosk's user, a
// technician or root. In the installation's set-group-id folder the file's group is the kiosk's,
// so with this mode, whatever the writer's umask, the next of them can still write it.
constexpr mode_t StoreMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;

// Asked without writing: the store is looked at every few seconds, and a probe file each time
// would wear a kiosk's flash storage. Effective ids, as a write would use them.
bool MayAccess(const QString& path, int mode)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

// Root passes every permission check, so the file system itself must be able to keep the file:
// not mounted read-only, and one with storage at all (the kernel's own, such as /proc and /sys,
// have no blocks and take no new files).
bool StoresFiles(const QString& folder)
{
    struct statvfs fileSystem
    {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &fileSystem) != 0)
        return false;
    return (fileSystem.f_flag & ST_RDONLY) == 0 && fileSystem.f_blocks > 0;
}

// Every write renames a new file over the store, so its folder must take one; an existing store
// must be a file this process may read and write.
bool OpenWithFullAccess(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder) || !MayAccess(folder, W_OK | X_OK) || !StoresFiles(folder))
        return false;
    if (!info.exists())
        return true;
    return info.isFile() && MayAccess(fileName, R_OK | W_OK);
}

// A missing file holds no values; one that cannot be read or decoded holds none either, but is
// not empty: it is kept for a technician, never overwritten.
MachineStoreFormat::Decoded ReadValues(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("it cannot be opened: %1").arg(file.errorString())};
    if (file.size() > MachineStoreFormat::MaxFileSize)
        return {{},
                QStringLiteral("it is larger than %1 bytes").arg(MachineStoreFormat::MaxFileSize)};
    return MachineStoreFormat::Decode(file.readAll());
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
    return fromEnvironment.isEmpty() ? QStringLiteral("/var/lib/quillarine/machine.store")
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

QString MachineStore::ReadProblem() const
{
    return m_open ? ReadValues(m_fileName).problem : QString();
}

std::optional<Value> MachineStore::Find(const QString& name) const
{
    if (!m_open)
        return std::nullopt;
    for (const Value& value : ReadValues(m_fileName).values) {
        if (MachineStoreFormat::SameName(value.name, name))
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
    MachineStoreFormat::Decoded stored = ReadValues(m_fileName);
    if (!stored.IsWellFormed())
        return false;
    QList<Value>& values = stored.values;
    const auto existing = std::find_if(values.begin(), values.end(), [&](const Value& value) {
        return MachineStoreFormat::SameName(value.name, name);
    });
    if (existing != values.end())
        *existing = Value{existing->name, type, data};
    else
        values.append(Value{name, type, data});
    const std::optional<QByteArray> file = MachineStoreFormat::Encode(values);
    return file && WriteFileAtomically(m_fileName, *file, StoreMode);
}
