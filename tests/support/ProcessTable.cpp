#include "ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

std::vector<ProcessEntry> Processes()
{
    std::vector<ProcessEntry> processes;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !commandLine.open(QIODevice::ReadOnly))
            continue;
        // The command name in parentheses may hold blanks; the parent's pid follows the state.
        const QByteArray fields = stat.readAll();
        const QList<QByteArray> afterName = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        if (afterName.size() < 2)
            continue;
        processes.push_back(
            {pid, afterName[1].toLongLong(), commandLine.readAll().replace('\0', ' ')});
    }
    return processes;
}
