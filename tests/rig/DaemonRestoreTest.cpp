#include "RigDaemon.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Runs after the tests that stop the PC/SC daemon, whatever became of them: the tests that
// follow need the daemon, and the daemon's own tools can bring it back.
TEST(DaemonRestore, TheDaemonRunsAgain)
{
    const std::unique_ptr<ControlledService> service = RigDaemon();
    ASSERT_TRUE(service);
    if (service->QueryState() == ServiceState::Stopped)
        service->Start();
    EXPECT_TRUE(WaitForRigDaemon(ServiceState::Running, 10s));
}

} // namespace
