/*
 * Limits notices across threads with one atomic time instead of a lock.
 */
#include "ReaderNoticeTime.h"

ReaderNoticeTime LastReaderNoticeTime;

bool ReaderNoticeTime::Claim(Clock::time_point now)
{
    const Clock::rep current = now.time_since_epoch().count();
    Clock::rep last = m_last.load();
    // A failed exchange reloads last, so the loser of a race tests the winner's time and gets
    // false.
    while (last == Never || current - last >= Clock::duration(Interval).count()) {
        if (m_last.compare_exchange_weak(last, current))
            return true;
    }
    return false;
}
