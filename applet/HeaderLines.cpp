/*
 * Turns header text into name=value lines and strips the characters that could break a line.
 */
#include "HeaderLines.h"

QByteArrayList SplitLines(const QByteArray& text)
{
    QByteArrayList lines;
    qsizetype start = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const char c = text.at(at);
        if (c != '\r' && c != '\n') {
            ++at;
            continue;
        }
        lines.append(text.mid(start, at - start));
        ++at;
        // CR LF counts as one break: A CR LF CR LF B gives "A", "" and "B".
        if (c == '\r' && at < text.size() && text.at(at) == '\n')
            ++at;
        start = at;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray NameValueLine(QByteArray line)
{
    // Only the first separator changes: "X: a: b" becomes "X=a: b", where HeaderList makes
    // "X=a=b".
    const qsizetype separator = line.indexOf(": ");
    if (separator >= 0)
        line.replace(separator, 2, "=");
    return line;
}

QByteArrayList HeaderList(const QByteArray& block)
{
    return SplitLines(QByteArray(block).replace(": ", "="));
}

QByteArray WithoutLineBreaks(const QByteArray& text)
{
    QByteArray result = text;
    result.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return result;
}
