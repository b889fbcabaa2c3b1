#include "ServiceControlDaemon.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs after the tests that stop the PC/SC daemon, whatever became of them: the tests that
// follow need the daemon, and the daemon's own tools can bring it back.
TEST(DaemonRestore, TheDaemonRunsAgain)
{
    const std::unique_ptr<ServiceManager> manager =
        ServiceControlDaemon().OpenManager(ManagerAccess::Execute);
    ASSERT_TRUE(manager);
    const std::unique_ptr<ControlledService> service = manager->OpenService(SmartCardServiceName);
    ASSERT_TRUE(service);
    if (service->QueryState() == ServiceState::Stopped)
        service->Start();
    ServiceState state = service->QueryState();
    for (int query = 0; query < 100 && state != ServiceState::Running; ++query) {
        std::this_thread::sleep_for(100ms);
        state = service->QueryState();
    }
    EXPECT_EQ(state, ServiceState::Running);
}

} // namespace
