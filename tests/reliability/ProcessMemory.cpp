/*
 * Searches a process's memory for byte patterns through Linux's /proc files and reports each hit
 * with its form, region and address. The maps file gives the ranges worth reading, and the mem
 * file is then read range by range in overlapping chunks. The ranges are listed once while the
 * process may go on running, so the result is no snapshot, and a range that can't be read is left
 * without failing the scan.
 */
#include "ProcessMemory.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// 4 MiB, which must stay larger than the longest pattern, or the step to the next chunk would not
// move forward.
constexpr qsizetype ChunkSize = 4 << 20;

struct Region
{
    quintptr start = 0;
    quintptr end = 0;
    QString name;
};

QList<Region> ReadableRegions(qint64 pid)
{
    QList<Region> regions;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return regions;
    // "start-end perms offset device inode [path]"
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Also drops the empty piece after the last newline.
        if (fields.size() < 5)
            continue;
        const QByteArray& permissions = fields[1];
        const QString path = fields.size() > 5 ? QString::fromUtf8(fields[5]) : QString();
        if (permissions.size() < 2 || permissions[0] != 'r' || path == QLatin1String("[vvar]"))
            continue;
        // A file mapped read-only holds the file's bytes, not the process's.
        if (permissions[1] != 'w' && !path.isEmpty() && !path.startsWith(QLatin1Char('[')))
            continue;
        const QList<QByteArray> bounds = fields[0].split('-');
        if (bounds.size() != 2)
            continue;
        regions.append({bounds[0].toULongLong(nullptr, 16), bounds[1].toULongLong(nullptr, 16),
                        path.isEmpty() ? QStringLiteral("[anonymous]") : path});
    }
    return regions;
}

} // namespace

std::optional<QList<MemoryHit>> FindInMemory(qint64 pid, const QList<MemoryPattern>& patterns)
{
    const int memory = open(QStringLiteral("/proc/%1/mem").arg(pid).toLocal8Bit().constData(),
                            O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return std::nullopt;
    // Starts at 1 so that the overlap, longest - 1, is never negative, even without patterns.
    qsizetype longest = 1;
    for (const MemoryPattern& pattern : patterns)
        longest = std::max(longest, pattern.bytes.size());

    QList<MemoryHit> hits;
    bool readAny = false;
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (const Region& region : ReadableRegions(pid)) {
        // Chunks overlap by a pattern's length, less one byte, so none is cut in two.
        for (quintptr at = region.start; at < region.end;) {
            const qsizetype wanted =
                static_cast<qsizetype>(std::min<quintptr>(ChunkSize, region.end - at));
            const ssize_t got =
                pread(memory, chunk.data(), static_cast<size_t>(wanted), static_cast<off_t>(at));
            if (got <= 0)
                break;
            readAny = true;
            const QByteArrayView read(chunk.constData(), got);
            for (const MemoryPattern& pattern : patterns) {
                // Searching on from found + 1 also counts occurrences that overlap. With a longest
                // pattern of 5 the chunks share 4 bytes: a 3-byte hit at offset 1 ends at 4 and is
                // skipped, one at 2 ends at 5 and is new.
                for (qsizetype found = read.indexOf(pattern.bytes); found >= 0;
                     found = read.indexOf(pattern.bytes, found + 1)) {
                    // A hit inside the overlap was counted with the chunk before.
                    if (at != region.start && found + pattern.bytes.size() <= longest - 1)
                        continue;
                    hits.append({pattern.form, region.name, at + static_cast<quintptr>(found)});
                }
            }
            // Without this stop, the step back by the overlap would read the region's tail again
            // and again.
            if (at + static_cast<quintptr>(got) >= region.end)
                break;
            at += static_cast<quintptr>(got) - static_cast<quintptr>(longest - 1);
        }
    }
    close(memory);
    // Tells a scan that read nothing from one that found nothing, which returns an empty list.
    if (!readAny)
        return std::nullopt;
    return hits;
}
