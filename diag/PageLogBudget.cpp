#include "PageLogBudget.h"

#include "ClassDebug.h"
#include "DebugLogEnvironment.h"

#include <QMutexLocker>

namespace {

constexpr qint64 SecondsAnHour = 60 * 60;

} // namespace

PageLogBudget::PageLogBudget(qsizetype bytesAnHour)
    : m_bytesAnHour(bytesAnHour)
{}

void PageLogBudget::Log(const QString& message)
{
    QMutexLocker locker(&m_lock);
    const QDateTime now = DebugLogEnvironment::Now();
    EndHourAt(now, Ending::Due);
    if (!m_hourStart.isValid())
        m_hourStart = now;
    // The entry that crosses the budget is still written: an entry is bounded, so the hour
    // overruns the budget by one entry at most.
    if (m_written < m_bytesAnHour)
        m_written += DebugLog(message);
    else
        ++m_dropped;
}

void PageLogBudget::EndHour(Ending ending)
{
    QMutexLocker locker(&m_lock);
    EndHourAt(DebugLogEnvironment::Now(), ending);
}

PageLogBudget& PageLogBudget::Pages()
{
    static PageLogBudget budget;
    return budget;
}

void PageLogBudget::EndHourAt(const QDateTime& now, Ending ending)
{
    if (!m_hourStart.isValid() || (ending == Ending::Due && !HourIsOver(m_hourStart, now)))
        return;
    if (m_dropped > 0)
        DebugLog(QStringLiteral("Page entries dropped: %1 in the last hour").arg(m_dropped));
    m_hourStart = QDateTime();
    m_written = 0;
    m_dropped = 0;
}

bool HourIsOver(const QDateTime& start, const QDateTime& now)
{
    // A clock set back ends the hour too, lest it last until the clock is back where it was.
    const qint64 elapsed = start.secsTo(now);
    return elapsed < 0 || elapsed >= SecondsAnHour;
}
