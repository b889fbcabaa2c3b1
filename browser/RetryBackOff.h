#pragma once

#include <chrono>
#include <optional>

// The pauses before the attempts at something that can fail again and again: the first failure
// waits the first pause; a failure soon after the previous attempt waits twice as long as the
// previous pause, up to the longest; a failure after a stable period, measured from the previous
// attempt, starts again from the first pause. Time is given by the caller, so that the schedule
// does not depend on a clock.
class RetryBackOff
{
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;

    RetryBackOff(Duration first, Duration longest, Duration stablePeriod);

    // The pause before the next attempt, for a failure seen at the time; the attempt is taken
    // to follow the pause.
    Duration NextDelay(Clock::time_point failedAt);

private:
    Duration m_first;
    Duration m_longest;
    Duration m_stablePeriod;
    Duration m_delay{0};
    std::optional<Clock::time_point> m_lastAttempt;
};
