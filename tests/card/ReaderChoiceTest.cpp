/*
 * Checks the choice of a reader by name and the spacing of notices about readers. The points in
 * time are made up and handed to Claim, so three minutes pass without waiting, and threads can ask
 * for the very same moment.
 */
#include "CardAccess.h"
#include "ReaderNoticeTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(PreferredReader, TakesTheFirstNameWithAcsInAnyCaseElseTheFirstName)
{
    const struct
    {
        QStringList readers;
        QString chosen;
    } cases[] = {
        {{"Virtual PCD 00 00", "ACS ACR38U 00 00"}, "ACS ACR38U 00 00"},
        {{"Virtual PCD 00 00", "Gemalto 00 00", "my acs reader"}, "my acs reader"},
        {{"Virtual PCD 00 00", "Gemalto 00 00"}, "Virtual PCD 00 00"},
        {{"bAcS one", "ACS two"}, "bAcS one"},
        {{"Gemalto 00 00", "A C S"}, "Gemalto 00 00"},
        {{}, ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PreferredReader(test.readers), test.chosen)
            << test.readers.join('|').toStdString();
}

TEST(ReaderNoticeTime, LetsANoticeThroughAtFirstAndThenOnlyAfterThreeMinutes)
{
    ReaderNoticeTime time;
    const ReaderNoticeTime::Clock::time_point start{1h};
    EXPECT_TRUE(time.Claim(start));
    EXPECT_FALSE(time.Claim(start));
    EXPECT_FALSE(time.Claim(start + 2min + 59s));
    EXPECT_TRUE(time.Claim(start + 3min));
    // The three minutes count from the last notice let through, here at 3 minutes: 5 is two
    // minutes later and refused, 6 is three minutes later and granted.
    EXPECT_FALSE(time.Claim(start + 5min));
    EXPECT_TRUE(time.Claim(start + 6min));
}

TEST(ReaderNoticeTime, TwoWorkersAskingAtOnceGetOneNotice)
{
    ReaderNoticeTime time;
    const ReaderNoticeTime::Clock::time_point now{1h};
    std::atomic<int> granted{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < 8; ++worker) {
        workers.emplace_back([&] {
            // The workers spin until all eight have been started, so that their claims overlap. Of
            // the 8000 claims for one moment, a single one may be granted.
            while (!go)
                std::this_thread::yield();
            for (int ask = 0; ask < 1000; ++ask)
                granted += time.Claim(now) ? 1 : 0;
        });
    }
    go = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(granted, 1);
}

} // namespace
