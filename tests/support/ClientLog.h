#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The debug log that a client keeps beside its executable.
class ClientLog
{
public:
    explicit ClientLog(QString binaryFolder);

    struct Entry
    {
        // "pid>tid": the process and thread that wrote it.
        QString writer;
        QString message;
    };

    // The entries in the order written.
    QList<Entry> Entries() const;
    // The messages in the order written, without the lines' date, time and ids.
    QStringList Messages() const;
    bool Contains(const QString& message) const { return Messages().contains(message); }
    // The messages after the first that starts with the text; empty when there is none.
    QStringList MessagesAfter(const QString& start) const;

private:
    QString m_binaryFolder;
};
