#pragma once

#include "MachineStoreFormat.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The machine-wide store of the client's own values (the terminal id, the zoom level): named
// values of a type, string or binary, kept with their exact bytes in one text file that a
// technician can read and edit. Value names compare without letter case. The file's format is
// in MachineStoreFormat.h.
//
// An object is the store opened with full access: the store can be written by this process,
// which is checked without writing anything. When it cannot (no right to the file or its
// folder, a folder that cannot be made), every operation fails, reads included, whatever the
// file holds. Every operation reads the file afresh; writes replace it atomically, so a crash
// leaves either the old or the new content. A file that exists but cannot be read or decoded
// fails every read and write, and stays as it is for a technician to look at.
class MachineStore
{
public:
    using ValueType = MachineStoreFormat::ValueType;

    // The store at its machine-wide place: the file named by the environment variable
    // QUILLARINE_MACHINE_STORE when it is set, /var/lib/quillarine/machine.store otherwise.
    MachineStore();
    // The store in the given file; its folder is made when missing and its parent allows.
    explicit MachineStore(const QString& fileName);

    static QString DefaultFileName();

    const QString& FileName() const { return m_fileName; }
    bool IsOpen() const { return m_open; }

    // Why the existing file cannot be read; empty when it can, is missing, or the store is not
    // open.
    QString ReadProblem() const;

    bool ValueExists(const QString& name) const;
    // Empty when the value is missing or of the other type, or the file cannot be read.
    std::optional<QString> ReadString(const QString& name) const;
    std::optional<QByteArray> ReadBinary(const QString& name) const;

    // A value of another type under the same name is replaced.
    bool WriteString(const QString& name, const QString& value);
    bool WriteBinary(const QString& name, const QByteArray& data);

private:
    std::optional<MachineStoreFormat::Value> Find(const QString& name) const;
    std::optional<QByteArray> Read(const QString& name, ValueType type) const;
    bool Write(const QString& name, ValueType type, const QByteArray& data);

    QString m_fileName;
    bool m_open = false;
};
