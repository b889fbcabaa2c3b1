/*
 * Works out each pause from the previous one and the moment its attempt was due.
 */
#include "RetryBackOff.h"

#include <algorithm>

RetryBackOff::RetryBackOff(Duration first, Duration longest, Duration stablePeriod)
    : m_first(first)
    , m_longest(longest)
    , m_stablePeriod(stablePeriod)
{}

RetryBackOff::Duration RetryBackOff::NextDelay(Clock::time_point failedAt)
{
    // With 1 s, 60 s and 30 s: a failure at 0 s waits 1 s, so the attempt is due at 1 s; a failure
    // at 5 s waits 2 s, due at 7 s; one at 37 s is no longer soon and waits 1 s again.
    const bool soonAgain = m_lastAttempt && failedAt - *m_lastAttempt < m_stablePeriod;
    m_delay = soonAgain ? std::min(m_delay * 2, m_longest) : m_first;
    m_lastAttempt = failedAt + m_delay;
    return m_delay;
}
