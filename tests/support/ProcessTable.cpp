/*
 * Takes a snapshot of /proc and follows parent pids through it. RenderProcesses keeps the
 * processes whose parent is a zygote and whose line of parents reaches the client, so other
 * clients' renderers on the machine stay out.
 */
#include "ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>

namespace {

// The pointer is into the vector and holds only while that is unchanged.
const ProcessEntry* Find(const std::vector<ProcessEntry>& processes, qint64 pid)
{
    const auto entry = std::find_if(processes.begin(), processes.end(),
                                    [pid](const ProcessEntry& p) { return p.pid == pid; });
    return entry == processes.end() ? nullptr : &*entry;
}

bool Descends(const std::vector<ProcessEntry>& processes, qint64 pid, qint64 ancestor)
{
    // The entries are read one after another, so reused pids could form a loop; 16 steps bound the
    // walk.
    for (int depth = 0; depth < 16 && pid > 1; ++depth) {
        const ProcessEntry* entry = Find(processes, pid);
        if (!entry)
            return false;
        if (entry->parent == ancestor)
            return true;
        pid = entry->parent;
    }
    return false;
}

} // namespace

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
        // A name may hold a parenthesis too, hence the last one: 7 (a b) S 3 leaves S and 3, the
        // parent.
        const QList<QByteArray> afterName = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
        // A process that ended after the open reads as empty and gives one field.
        if (afterName.size() < 2)
            continue;
        // The zero byte after the last argument becomes a blank as well.
        processes.push_back(
            {pid, afterName[1].toLongLong(), commandLine.readAll().replace('\0', ' ')});
    }
    return processes;
}

// Without the sandbox the render processes keep the zygote's command line.
std::vector<qint64> RenderProcesses(qint64 client)
{
    const std::vector<ProcessEntry> processes = Processes();
    const auto isZygote = [&](qint64 pid) {
        const ProcessEntry* process = Find(processes, pid);
        return process && process->commandLine.contains("QtWebEngineProcess --type=zygote");
    };
    std::vector<qint64> renderers;
    for (const ProcessEntry& process : processes) {
        if (isZygote(process.parent) && Descends(processes, process.pid, client))
            renderers.push_back(process.pid);
    }
    return renderers;
}
