#pragma once

#include <QList>
#include <QString>

// One entry of a debug log file, taken apart.
struct LogLine
{
    QString stamp;
    long long pid = 0;
    long long tid = 0;
    QString message;
};

// The entries of a log file; an entry that does not have the form "[stamp] pid>tid message"
// ended by CR LF is reported as a test failure. A missing file has no entries.
QList<LogLine> ReadLogLines(const QString& fileName);

// The file's bytes; empty when it is missing.
QByteArray ReadLogBytes(const QString& fileName);
