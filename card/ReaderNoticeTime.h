#pragma once

#include <atomic>
#include <chrono>

// When a reader notice was last written. The notices of a reader poll would otherwise fill
// the log: one is let through only when none has been for at least three minutes.
class ReaderNoticeTime
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::minutes Interval{3};

    // True when a notice may be written now, and then the time becomes now. Of two threads
    // asking at the same moment, only one is told yes.
    bool Claim(Clock::time_point now = Clock::now());

private:
    static constexpr Clock::rep Never = Clock::duration::min().count();

    std::atomic<Clock::rep> m_last{Never};
};

// Shared by every TSmartCard of the process and by its three reader notices.
extern ReaderNoticeTime LastReaderNoticeTime;
