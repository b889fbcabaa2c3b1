/*
 * Holds the one service backend of the process. It is chosen on first request, by whether systemd
 * runs, and then cached; a mutex guards the cached pointer.
 */
#include "ServiceControl.h"

#include "ServiceControlDaemon.h"
#include "ServiceControlSystemd.h"

#include <QFileInfo>

#include <mutex>

ControlledService::~ControlledService() = default;
ServiceManager::~ServiceManager() = default;
ServiceControl::~ServiceControl() = default;

namespace {

std::mutex BackendLock;
std::shared_ptr<ServiceControl> Backend;

std::shared_ptr<ServiceControl> SystemBackend()
{
    // The marker systemd itself creates at boot, as sd_booted() tests it.
    if (QFileInfo(QStringLiteral("/run/systemd/system")).isDir())
        return std::make_shared<ServiceControlSystemd>();
    return std::make_shared<ServiceControlDaemon>();
}

} // namespace

std::shared_ptr<ServiceControl> CurrentServiceControl()
{
    const std::lock_guard lock(BackendLock);
    if (!Backend)
        Backend = SystemBackend();
    return Backend;
}

void ReplaceServiceControl(std::shared_ptr<ServiceControl> backend)
{
    const std::lock_guard lock(BackendLock);
    // Empty only clears the cache: the next CurrentServiceControl probes the system again. Callers
    // still holding the old backend keep it alive.
    Backend = std::move(backend);
}
