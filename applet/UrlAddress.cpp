/*
 * Cuts and joins addresses by plain text search, without decoding or checking them.
 */
#include "UrlAddress.h"

UrlParts SplitUrl(const QString& url)
{
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    if (scheme < 0)
        return {};
    const QString rest = url.mid(scheme + 3);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {rest, {}};
    return {rest.left(slash), rest.mid(slash)};
}

QString ComposeUrl(const QString& pageAddress, const QString& address)
{
    if (address.contains(QStringLiteral("://")))
        return address;
    constexpr qsizetype Kept = 10;
    const bool fromHost = address.startsWith(QLatin1Char('/'));
    const QString rest = pageAddress.mid(Kept);
    const qsizetype slash =
        fromHost ? rest.indexOf(QLatin1Char('/')) : rest.lastIndexOf(QLatin1Char('/'));
    QString result = pageAddress.left(Kept) + (slash >= 0 ? rest.left(slash) : rest);
    if (!fromHost)
        result += QLatin1Char('/');
    return result + address;
}
