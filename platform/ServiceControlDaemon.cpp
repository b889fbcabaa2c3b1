#include "ServiceControlDaemon.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const QString PidFile = QStringLiteral("/run/pcscd/pcscd.pid");
const QString CommSocket = QStringLiteral("/run/pcscd/pcscd.comm");

// The pid of the running daemon, or 0. The pid file of a daemon that died without cleaning
// up may name a pid that now belongs to another program, hence the look at its name.
pid_t DaemonPid()
{
    QFile pidFile(PidFile);
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    bool isNumber = false;
    const pid_t pid = pidFile.readAll().trimmed().toInt(&isNumber);
    if (!isNumber || pid <= 0)
        return 0;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "pcscd")
        return 0;
    return pid;
}

ServiceState DaemonState()
{
    if (DaemonPid() == 0)
        return ServiceState::Stopped;
    // The daemon takes clients once its socket exists and removes it as it ends.
    return QFileInfo::exists(CommSocket) ? ServiceState::Running : ServiceState::Pending;
}

// Runs "pcscd" with no arguments and waits for the launcher, which ends once the detached
// daemon is up; whether it came up, its state shows. None of this process's descriptors pass
// to the daemon, which would otherwise hold them open for its whole life.
void RunDaemon()
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return;
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    char program[] = "pcscd";
    char* arguments[] = {program, nullptr};
    pid_t launcher = 0;
    const int spawned = posix_spawnp(&launcher, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return;
    while (waitpid(launcher, nullptr, 0) < 0 && errno == EINTR) {
    }
}

class DaemonService : public ControlledService
{
public:
    ServiceRefusal Start() override
    {
        if (DaemonPid() == 0)
            RunDaemon();
        return {};
    }

    ServiceRefusal Stop() override
    {
        // A daemon that ended meanwhile is stopped as asked.
        const pid_t pid = DaemonPid();
        if (pid != 0 && kill(pid, SIGTERM) != 0 && errno == EPERM)
            return QStringLiteral("pcscd (%1) may not be stopped: %2")
                .arg(pid)
                .arg(QString::fromLocal8Bit(strerror(EPERM)));
        return {};
    }

    ServiceState QueryState() override { return DaemonState(); }
};

class DaemonManager : public ServiceManager
{
public:
    QList<ServiceStatus> ListServices() override { return {{SmartCardServiceName, DaemonState()}}; }

    std::unique_ptr<ControlledService> OpenService(const QString& name) override
    {
        if (name != SmartCardServiceName)
            return {};
        return std::make_unique<DaemonService>();
    }
};

} // namespace

OpenedManager ServiceControlDaemon::OpenManager(ManagerAccess access)
{
    if (access == ManagerAccess::AllAccess && geteuid() != 0)
        return {nullptr, QStringLiteral("without systemd only root may start and stop pcscd")};
    return {std::make_unique<DaemonManager>(), {}};
}
