/*
 * Gathers the distinct matches of a pattern: "--log-file=x" gives "--log-file", and a name in
 * capitals gives nothing.
 */
#include "UsageText.h"

#include <QRegularExpression>

QSet<QString> NamedOptions(const QString& usage)
{
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
    QSet<QString> options;
    for (const QRegularExpressionMatch& match : option.globalMatch(usage))
        options.insert(match.captured());
    return options;
}
