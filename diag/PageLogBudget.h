#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>

// The share of the debug log that pages drive: their alerts, and what the page bridge writes of
// their calls and arguments. A page may call as often as it likes and vary every text, so these
// entries share a budget of about 1 MB an hour; past it an entry is counted instead of written,
// and at the hour's end one line of the client's own, "Page entries dropped: N in the last
// hour", says how many were. An hour starts with the first entry after the previous hour ended.
// The client's own lines go to DebugLog directly and never count. Safe on any thread.
class PageLogBudget
{
public:
    // With the one entry that crosses it (at most about 50 KB: 8192 characters, each escaped in
    // up to six) an hour's entries stay under 1 MB.
    static constexpr qsizetype BytesAnHour = 900 * 1024;

    // Whether an hour ends only once it is over, or at once, as when the pages go away.
    enum class Ending { Due, Now };

    explicit PageLogBudget(qsizetype bytesAnHour = BytesAnHour);

    // Writes the message with DebugLog while the hour's budget lasts; counts it past that.
    void Log(const QString& message);
    // Writes the line of what the hour dropped, if it dropped any, and lets the next entry
    // start a new hour.
    void EndHour(Ending ending);

    // The one budget of all the pages of the process.
    static PageLogBudget& Pages();

private:
    void EndHourAt(const QDateTime& now, Ending ending);

    const qsizetype m_bytesAnHour;
    QMutex m_lock;
    // Invalid while no hour runs.
    QDateTime m_hourStart;
    qsizetype m_written = 0;
    qint64 m_dropped = 0;
};

// Whether an hour that began at start is over at now; it is when the clock went back past it.
bool HourIsOver(const QDateTime& start, const QDateTime& now);
