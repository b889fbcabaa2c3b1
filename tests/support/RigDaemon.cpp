#include "RigDaemon.h"

#include "ServiceControlDaemon.h"

#include <thread>

std::unique_ptr<ControlledService> RigDaemon()
{
    const std::unique_ptr<ServiceManager> manager =
        ServiceControlDaemon().OpenManager(ManagerAccess::Execute);
    return manager ? manager->OpenService(SmartCardServiceName) : nullptr;
}

bool WaitForRigDaemon(ServiceState state, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline;) {
        if (const std::unique_ptr<ControlledService> daemon = RigDaemon();
            daemon && daemon->QueryState() == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
