/*
 * Stops, starts and replaces the PC/SC daemon, combining the service backend, which gives its
 * state, with its pid file and /proc, which give the arguments it was started with.
 * ReplaceRigDaemon and RestoreRigDaemon both end by waiting for the running state.
 */
#include "RigDaemon.h"

#include "ServiceControlDaemon.h"

#include <QFile>
#include <QProcess>

#include <thread>

namespace {

using namespace std::chrono_literals;

// The running daemon's arguments, without the program's name.
QStringList RigDaemonArguments()
{
    // Without a pid file the path is /proc/0/cmdline, which does not exist, so the list comes out
    // empty, as for a daemon started without arguments.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(RigDaemonPid()));
    if (!commandLine.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends each argument with a zero byte: "pcscd\0--config\0/x\0" becomes "--config"
    // and "/x" once the program's name is removed.
    QStringList arguments =
        QString::fromLocal8Bit(commandLine.readAll()).split(QChar(0), Qt::SkipEmptyParts);
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments;
}

} // namespace

std::unique_ptr<ControlledService> RigDaemon()
{
    const OpenedManager opened = ServiceControlDaemon().OpenManager(ManagerAccess::Execute);
    return opened.manager ? opened.manager->OpenService(SmartCardServiceName) : nullptr;
}

bool WaitForRigDaemon(ServiceState state, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    // The service is opened anew each round, so a daemon that cannot be opened yet is asked for
    // again.
    for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline;) {
        if (const std::unique_ptr<ControlledService> daemon = RigDaemon();
            daemon && daemon->QueryState() == state)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

pid_t RigDaemonPid()
{
    QFile pidFile(QStringLiteral("/run/pcscd/pcscd.pid"));
    return pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toInt() : 0;
}

bool ReplaceRigDaemon(const QStringList& arguments)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (const std::unique_ptr<ControlledService> daemon = RigDaemon())
            daemon->Stop();
        if (!WaitForRigDaemon(ServiceState::Stopped, 10s))
            continue;
        // Running alone proves little, as it may be a daemon that a client started; the arguments
        // tell. One attempt waits up to 10 s for each state.
        if (QProcess::startDetached(QStringLiteral("pcscd"), arguments) &&
            WaitForRigDaemon(ServiceState::Running, 10s) && RigDaemonArguments() == arguments)
            return true;
    }
    return false;
}

bool RestoreRigDaemon()
{
    // The rig's own daemon reads the system's reader configuration.
    if (RigDaemonArguments().contains(QStringLiteral("--config")))
        return ReplaceRigDaemon({});
    if (const std::unique_ptr<ControlledService> daemon = RigDaemon();
        daemon && daemon->QueryState() != ServiceState::Running)
        daemon->Start();
    return WaitForRigDaemon(ServiceState::Running, 20s);
}
