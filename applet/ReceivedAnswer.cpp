/*
 * Takes a received transfer apart into the lines of its last header block and its body, and writes
 * the header block of an already parsed answer back as text.
 */
#include "ReceivedAnswer.h"

#include "HeaderLines.h"
#include "TrimControls.h"

QByteArray SplitReceived(const QByteArray& received, int headerBlocks, QByteArrayList& headers)
{
    headers.clear();
    const QByteArrayList lines = SplitLines(received);
    qsizetype i = 0;
    // Stops just past the empty line that ends the last block but one: with headerBlocks 3, after
    // the second empty line. With 1 or 0 nothing is skipped.
    for (int skipped = 0; skipped + 1 < headerBlocks && i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            ++skipped;
    }
    for (; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty()) {
            QByteArray body;
            for (qsizetype j = i; j < lines.size(); ++j)
                body += lines.at(j) + "\r\n";
            return TrimControls(body);
        }
        headers.append(NameValueLine(lines.at(i)));
    }
    // No empty line ended the last block: the body is empty, but headers keeps the lines gathered
    // so far.
    return {};
}

QByteArray RebuiltHeaderBlock(int statusCode, const QByteArray& reason,
                              const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    QByteArray block = "HTTP/1.1 " + QByteArray::number(statusCode);
    if (!reason.isEmpty())
        block += ' ' + reason;
    block += "\r\n";
    for (const auto& [name, value] : headers) {
        const bool cookies = name.compare("Set-Cookie", Qt::CaseInsensitive) == 0;
        for (const QByteArray& part : cookies ? value.split('\n') : QByteArrayList{value})
            block += name + ": " + part + "\r\n";
    }
    return block + "\r\n";
}
