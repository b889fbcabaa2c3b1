/*
 * Reads a log file whole, cuts it at each CR LF and takes the pieces apart with a regular
 * expression. A malformed piece fails the running test but the reading goes on with the next one;
 * a tail without CR LF fails it too and ends the loop.
 */
#include "LogLines.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

void AppendParsed(const QString& text, QList<LogLine>& lines)
{
    // A message may hold a line break of its own, so the message part matches across lines.
    static const QRegularExpression form(
        QStringLiteral("^\\[([^\\]]+)\\] (\\d+)>(\\d+)(?: (.*))?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        ADD_FAILURE() << "malformed log line: " << text.toStdString();
        return;
    }
    // Group 4 is empty when nothing follows the second number.
    lines.append({match.captured(1), match.captured(2).toLongLong(), match.captured(3).toLongLong(),
                  match.captured(4)});
}

} // namespace

QByteArray ReadLogBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<LogLine> ReadLogLines(const QString& fileName)
{
    const QByteArray bytes = ReadLogBytes(fileName);
    QList<LogLine> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // A lone LF does not end an entry, so it stays inside the message.
        const qsizetype end = bytes.indexOf("\r\n", start);
        if (end < 0) {
            ADD_FAILURE() << "log line not ended by CR LF: " << bytes.mid(start).toStdString();
            break;
        }
        AppendParsed(QString::fromLocal8Bit(bytes.mid(start, end - start)), lines);
        start = end + 2;
    }
    return lines;
}
