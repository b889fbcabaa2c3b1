#include "RetryBackOff.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

struct Failure
{
    std::chrono::milliseconds at;
    std::chrono::milliseconds expectedDelay;
};

// Replays failures seen at the times (from a common start) and checks each pause.
void ExpectSchedule(RetryBackOff& backOff, const std::vector<Failure>& failures)
{
    const RetryBackOff::Clock::time_point start{};
    for (const Failure& failure : failures)
        EXPECT_EQ(backOff.NextDelay(start + failure.at).count(), failure.expectedDelay.count())
            << "failure at " << failure.at.count() << " ms";
}

TEST(RetryBackOffTest, QuickRepeatsDoubleThePauseUpToTheLongestAndAStablePeriodResetsIt)
{
    RetryBackOff backOff(1s, 8s, 30s);
    ExpectSchedule(backOff, {
                                {0ms, 1s},     // first failure; attempt at 1 s
                                {1500ms, 2s},  // 0.5 s after it; attempt at 3.5 s
                                {4s, 4s},      // attempt at 8 s
                                {9s, 8s},      // attempt at 17 s
                                {18s, 8s},     // no longer than the longest; at 26 s
                                {55999ms, 8s}, // just short of stable; at 63.999 s
                                {93999ms, 1s}, // stable for exactly the period
                                {95s, 2s},     // quick again, from the first pause
                                {200s, 1s},    // long after
                            });
}

TEST(RetryBackOffTest, AFailureWhileAnAttemptIsStillAwaitedGrowsThePause)
{
    RetryBackOff backOff(1s, 60s, 30s);
    ExpectSchedule(backOff, {{10s, 1s}, {10s + 200ms, 2s}, {10s + 300ms, 4s}});
}

} // namespace
