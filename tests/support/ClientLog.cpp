/*
 * Reads the client's log files from disk on each call and splits their lines into writer and
 * message, so a caller that polls sees new entries. Messages and MessagesAfter build on Entries,
 * and a file that cannot be opened is skipped.
 */
#include "ClientLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ClientLog::ClientLog(QString binaryFolder)
    : m_binaryFolder(std::move(binaryFolder))
{}

QList<ClientLog::Entry> ClientLog::Entries() const
{
    QList<Entry> entries;
    const QDir folder(m_binaryFolder);
    for (const QString& name : folder.entryList({QStringLiteral("*-quillarine.log")})) {
        QFile file(folder.filePath(name));
        // A log linked to a device (/dev/full, say) would read without end.
        if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        // "[date time] pid>tid message"
        for (const QString& line :
             QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"))) {
            // For "[d t] 7>9 Card in", ids is 4 and blank is 9, which gives the writer "7>9" and
            // the message "Card in". Lines without both marks, such as the empty piece after the
            // last line break, are dropped.
            const qsizetype ids = line.indexOf(QStringLiteral("] "));
            const qsizetype blank = ids < 0 ? -1 : line.indexOf(QLatin1Char(' '), ids + 2);
            if (blank >= 0)
                entries.append({line.mid(ids + 2, blank - ids - 2), line.mid(blank + 1)});
        }
    }
    return entries;
}

QStringList ClientLog::Messages() const
{
    QStringList messages;
    for (const Entry& entry : Entries())
        messages.append(entry.message);
    return messages;
}

QStringList ClientLog::MessagesAfter(const QString& start) const
{
    const QStringList messages = Messages();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages[i].startsWith(start))
            return messages.mid(i + 1);
    }
    return {};
}
