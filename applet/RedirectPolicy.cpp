/*
 * Judges a redirection target by its origin, with the first test that applies giving the logged
 * reason, against an origin and scheme worked out once from the first address.
 */
#include "RedirectPolicy.h"

#include "ClassDebug.h"

namespace {

bool IsSecure(const QString& origin)
{
    return origin.startsWith(QLatin1String("https://"));
}

} // namespace

// m_secure is worked out from m_firstOrigin, so m_firstOrigin must stay declared ahead of it in
// the class.
RedirectPolicy::RedirectPolicy(const QString& firstAddress)
    : m_origins(firstAddress)
    , m_firstOrigin(OriginPolicy::OriginOf(firstAddress))
    , m_secure(IsSecure(m_firstOrigin))
{}

bool RedirectPolicy::Allows(const QString& target, const QString& client) const
{
    const QString origin = OriginPolicy::OriginOf(target);
    QString reason;
    if (origin == QLatin1String("null"))
        reason = QStringLiteral("it has no web origin");
    else if (m_secure && !IsSecure(origin))
        reason = QStringLiteral("it leaves https");
    else if (origin != m_firstOrigin && !m_origins.Allows(target))
        reason = QStringLiteral("the origin is not allowed");
    else
        return true;
    DebugLog(QStringLiteral("%1 refused the redirection to %2: %3").arg(client, origin, reason));
    return false;
}
