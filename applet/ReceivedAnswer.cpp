#include "ReceivedAnswer.h"

#include "HeaderLines.h"
#include "TrimControls.h"

QByteArray SplitReceived(const QByteArray& received, int headerBlocks, QByteArrayList& headers)
{
    headers.clear();
    const QByteArrayList lines = SplitLines(received);
    qsizetype i = 0;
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
    return {};
}
