/*
 * Writes an alert of an allowed origin at once and counts the others per origin. A count's hour
 * starts with its first dropped alert, not on the clock. It is closed by the origin's next alert
 * after the hour or by EndHours, whichever comes first, and its total is written before the count
 * goes.
 */
#include "AlertLog.h"

#include "DebugLogEnvironment.h"
#include "OriginPolicy.h"

#include <QUrl>

AlertLog::AlertLog(const OriginPolicy& origins, PageLogBudget& budget)
    : m_origins(origins)
    , m_budget(budget)
{}

void AlertLog::Alert(const QUrl& securityOrigin, const QString& message)
{
    const QString address = securityOrigin.toString(QUrl::FullyEncoded);
    const QString origin = OriginPolicy::OriginOf(address);
    if (m_origins.Allows(address)) {
        m_budget.Log(QStringLiteral("Alert of %1: %2").arg(origin, message));
        return;
    }
    const QDateTime now = DebugLogEnvironment::Now();
    Dropped& dropped = m_dropped[origin];
    if (dropped.count > 0 && HourIsOver(dropped.since, now)) {
        WriteDropped(origin, dropped);
        // The cleared count makes the test below open a new hour with this very alert, which
        // becomes number 1 of it.
        dropped = Dropped();
    }
    if (dropped.count == 0)
        dropped.since = now;
    ++dropped.count;
}

void AlertLog::EndHours(PageLogBudget::Ending ending)
{
    const QDateTime now = DebugLogEnvironment::Now();
    for (auto entry = m_dropped.begin(); entry != m_dropped.end();) {
        if (ending == PageLogBudget::Ending::Now || HourIsOver(entry->since, now)) {
            WriteDropped(entry.key(), entry.value());
            entry = m_dropped.erase(entry);
        } else {
            ++entry;
        }
    }
}

void AlertLog::WriteDropped(const QString& origin, const Dropped& dropped)
{
    m_budget.Log(
        QStringLiteral("Alerts of %1 dropped: %2 in the last hour").arg(origin).arg(dropped.count));
}
