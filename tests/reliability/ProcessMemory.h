#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A byte pattern looked for in a process's memory, with the name of the form it stands for.
struct MemoryPattern
{
    QString form;
    QByteArray bytes;
};

// One place where a pattern lies: its form, the mapping that holds it (its file, "[heap]",
// "[stack]", or "[anonymous]") and its address.
struct MemoryHit
{
    QString form;
    QString region;
    quintptr address = 0;
};

// Every place in the writable and the anonymous memory of the running process where one of
// the patterns lies, read through /proc/PID/maps and /proc/PID/mem (root, or a tracer's
// rights, needed). Read-only mappings of files hold only what their files hold. Nothing when
// the process's memory cannot be read at all.
std::optional<QList<MemoryHit>> FindInMemory(qint64 pid, const QList<MemoryPattern>& patterns);
