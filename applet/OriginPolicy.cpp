#include "OriginPolicy.h"

#include "InstallationSettings.h"
#include "PageLogBudget.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString NoOrigin = QStringLiteral("null");

} // namespace

OriginPolicy::OriginPolicy(const QString& startAddress)
    : m_defaultOrigin(OriginOf(startAddress))
{}

bool OriginPolicy::Allows(const QString& address) const
{
    const QString origin = OriginOf(address);
    return origin != NoOrigin && AllowedOrigins().contains(origin);
}

bool OriginPolicy::AllowsPage(const QString& pageAddress, const QString& refused) const
{
    if (Allows(pageAddress))
        return true;
    PageLogBudget::Pages().Log(QStringLiteral("%1 refused: the page origin %2 is not allowed")
                                   .arg(refused, OriginOf(pageAddress)));
    return false;
}

QString OriginPolicy::OriginOf(const QString& address)
{
    // Other URL parsers (the fallback HTTP client's among them) read backslashes and blanks
    // differently; such an address could reach another host than the one checked here.
    static const QRegularExpression ambiguous(QStringLiteral(R"([\\\s\x00-\x1f\x7f])"));
    if (address.contains(ambiguous))
        return NoOrigin;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
    // User information, even an empty one ("https://@host"), is a credential to other
    // parsers: libcurl sends it as one.
    if (!url.isValid() || !web || url.host().isEmpty() ||
        url.authority().contains(QLatin1Char('@')))
        return NoOrigin;
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded) + QLatin1Char(':') +
           QString::number(port);
}

QStringList OriginPolicy::AllowedOrigins() const
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList listed =
        InstallationSettings::AllowedOrigins().split(separators, Qt::SkipEmptyParts);
    if (listed.isEmpty())
        return {m_defaultOrigin};
    QStringList origins;
    for (const QString& entry : listed)
        origins << OriginOf(entry);
    return origins;
}

bool CarriesCardDataSafely(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}
