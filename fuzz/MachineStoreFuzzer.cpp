// The machine store: its file format and the store over a file of any content. The input is
// the file. Properties: a well-formed file's values encode to a file that decodes to the same
// values; a store whose file cannot be read refuses every write and keeps the file byte for
// byte; a readable one keeps what it is given, and the values it had.
#include "FuzzInput.h"
#include "MachineStore.h"
#include "MachineStoreFormat.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using MachineStoreFormat::Value;

bool SameValues(const QList<Value>& a, const QList<Value>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].data != b[i].data)
            return false;
    }
    return true;
}

QByteArray Content(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CheckStore(const QString& fileName, const QByteArray& file,
                const MachineStoreFormat::Decoded& decoded)
{
    {
        QFile out(fileName);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        out.write(file);
    }
    MachineStore store(fileName);
    FUZZ_CHECK(store.IsOpen());
    const QString id = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    if (!decoded.IsWellFormed()) {
        FUZZ_CHECK(!store.ReadProblem().isEmpty());
        FUZZ_CHECK(!store.WriteString(QStringLiteral("id"), id));
        FUZZ_CHECK(Content(fileName) == file);
        return;
    }
    FUZZ_CHECK(store.ReadProblem().isEmpty());
    // The file may not take one more value: it may be near the largest size already.
    if (!store.WriteString(QStringLiteral("ID"), id))
        return;
    FUZZ_CHECK(store.ReadString(QStringLiteral("id")) == id);
    for (const Value& value : decoded.values) {
        if (MachineStoreFormat::SameName(value.name, QStringLiteral("id")))
            continue;
        FUZZ_CHECK(value.type == MachineStoreFormat::ValueType::Binary
                       ? store.ReadBinary(value.name) == value.data
                       : store.ReadString(value.name) == QString::fromUtf8(value.data));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir folder;
    const QByteArray file = InputBytes(data, size);
    const MachineStoreFormat::Decoded decoded = MachineStoreFormat::Decode(file);
    if (decoded.IsWellFormed()) {
        const std::optional<QByteArray> encoded = MachineStoreFormat::Encode(decoded.values);
        FUZZ_CHECK(encoded.has_value());
        const MachineStoreFormat::Decoded again = MachineStoreFormat::Decode(*encoded);
        FUZZ_CHECK(again.IsWellFormed() && SameValues(again.values, decoded.values));
    } else {
        FUZZ_CHECK(decoded.values.isEmpty());
    }
    CheckStore(folder.filePath(QStringLiteral("machine.store")), file, decoded);
    return 0;
}
