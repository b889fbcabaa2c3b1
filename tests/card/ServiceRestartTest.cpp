/*
 * Stops the card daemon with SIGTERM while a background thread polls for cards, then checks that
 * the polling alone gets the service started again and that a card inserted afterwards is seen.
 * The fixture installs a ServiceControlDaemon before the test, and puts back the daemon and the
 * service control after it. The poll thread and the test body steer each other through atomic
 * flags, and the log is read only once the thread has been joined.
 */
#include "CardPresence.h"
#include "ClassSmartCard.h"
#include "IdentityCard.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "RecordingOwner.h"
#include "RigDaemon.h"
#include "ServiceControlDaemon.h"
#include "VirtualCard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The condition runs on the calling thread about every 100 ms and gets no last look after the
// deadline, so a zero timeout gives false without trying it.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout)
{
    for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Whatever the test does to the daemon, it runs again afterwards.
class ServiceRestart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReplaceServiceControl(std::make_shared<ServiceControlDaemon>());
        ASSERT_TRUE(WaitForRigDaemon(ServiceState::Running, 10s));
    }

    void TearDown() override
    {
        // EXPECT rather than ASSERT, so that a failed restore does not skip the next line.
        EXPECT_TRUE(RestoreRigDaemon());
        ReplaceServiceControl(nullptr);
    }
};

TEST_F(ServiceRestart, AStoppedDaemonIsStartedAgainAndCardsAreSeenAgain)
{
    const QString identityAtr = QString::fromLatin1(IdentityCardContent::DefaultAtr);
    ASSERT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0), 2s)) << "slot 0 is in use";
    const LogCapture log;
    RecordingOwner owner;
    TSmartCard card(owner);
    VirtualCard identity(std::make_unique<IdentityCard>(IdentityCardContent{}));

    // A card worker's poll: a card wait, then half a second of rest.
    std::atomic<bool> polling = true;
    std::atomic<bool> stopped = false;
    std::atomic<bool> seenAgain = false;
    std::thread poll([&] {
        while (polling && !seenAgain) {
            const QString atr = card.WaitCard().value;
            // The ATR counts only after the stop, so an earlier sighting cannot end the loop.
            seenAgain = stopped && atr == identityAtr;
            std::this_thread::sleep_for(500ms);
        }
    });
    std::this_thread::sleep_for(1200ms);
    const pid_t stoppedPid = RigDaemonPid();
    ASSERT_GT(stoppedPid, 0);
    stopped = true;
    ASSERT_EQ(kill(stoppedPid, SIGTERM), 0);

    // The poll brings the daemon back; a card inserted then is seen.
    const bool restarted = WaitFor(
        [&] {
            const std::unique_ptr<ControlledService> daemon = RigDaemon();
            // A new pid rules out the old process still shutting down; the state query rules out a
            // new one that is not yet up.
            return RigDaemonPid() != stoppedPid && daemon &&
                   daemon->QueryState() == ServiceState::Running;
        },
        40s);
    EXPECT_TRUE(restarted);
    if (restarted) {
        identity.Insert(0);
        WaitFor([&] { return seenAgain.load(); }, 30s);
    }
    // Cleared before the join, or the thread would poll on for ever when no card was seen.
    polling = false;
    poll.join();

    EXPECT_TRUE(seenAgain);
    const QStringList messages = log.Messages();
    EXPECT_TRUE(messages.contains("WaitCard-1 => 0x8010001D: Service not available"))
        << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.contains("Warning: Unable to create context: 8010001D"));
    EXPECT_TRUE(messages.contains("Service SCardSvr not running, restarting"));
}

} // namespace
