#include "HeaderMask.h"

#include <algorithm>
#include <array>

namespace {

const std::array<QString, 4> CredentialNames = {
    QStringLiteral("Cookie"), QStringLiteral("Set-Cookie"), QStringLiteral("Authorization"),
    QStringLiteral("Proxy-Authorization")};

bool IsCredentialName(const QString& name)
{
    return std::any_of(CredentialNames.begin(), CredentialNames.end(), [&](const QString& known) {
        return name.compare(known, Qt::CaseInsensitive) == 0;
    });
}

// Where the name ends: at the first ':' or '=', whichever comes first; -1 for a line without
// either (the status line).
qsizetype SeparatorOf(const QString& line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (colon < 0 || equals < 0)
        return std::max(colon, equals);
    return std::min(colon, equals);
}

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The line up to the value that begins at `from`, with the blanks before it; then, in place of
// the value, its length.
QString MaskedFrom(const QString& line, qsizetype from)
{
    qsizetype start = from;
    while (start < line.size() && IsBlank(line.at(start)))
        ++start;
    return line.left(start) +
           QStringLiteral("(masked, %1 characters)").arg(line.mid(start).trimmed().size());
}

} // namespace

QString MaskCredentialHeaders(const QString& headerLines)
{
    QString masked;
    bool masking = false;
    qsizetype begin = 0;
    while (begin < headerLines.size()) {
        qsizetype end = begin;
        while (end < headerLines.size() && !IsLineBreak(headerLines.at(end)))
            ++end;
        QString line = headerLines.mid(begin, end - begin);
        if (masking && !line.isEmpty() && IsBlank(line.front())) {
            line = MaskedFrom(line, 0);
        } else {
            const qsizetype separator = SeparatorOf(line);
            masking = separator > 0 && IsCredentialName(line.left(separator).trimmed());
            if (masking)
                line = MaskedFrom(line, separator + 1);
        }
        // The line's own ending, kept: CR LF, LF or CR.
        qsizetype next = end;
        if (next < headerLines.size() && headerLines.at(next) == QLatin1Char('\r'))
            ++next;
        if (next < headerLines.size() && headerLines.at(next) == QLatin1Char('\n'))
            ++next;
        masked += line + headerLines.mid(end, next - end);
        begin = next;
    }
    return masked;
}
