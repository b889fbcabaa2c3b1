#include "ProcessTree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int KillRounds = 200;
constexpr auto KillRoundPause = std::chrono::milliseconds(10);

struct ProcessEntry
{
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
};

bool IsAlive(const ProcessEntry& entry)
{
    return entry.state != 'Z' && entry.state != 'X';
}

// From /proc/PID/stat; the command name, in parentheses, may hold blanks and parentheses of
// its own, so the fields are counted from its last closing one.
std::optional<ProcessEntry> ReadEntry(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text))
        return std::nullopt;
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(nameEnd + 1));
    ProcessEntry entry{.pid = pid};
    if (!(fields >> entry.state >> entry.parent >> entry.group))
        return std::nullopt;
    return entry;
}

std::vector<ProcessEntry> AllProcesses()
{
    std::vector<ProcessEntry> entries;
    DIR* proc = opendir("/proc");
    if (!proc)
        return entries;
    while (const dirent* item = readdir(proc)) {
        const std::string name = item->d_name;
        const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
        if (name.empty() || !std::all_of(name.begin(), name.end(), digit))
            continue;
        if (const std::optional<ProcessEntry> entry = ReadEntry(std::stoi(name)))
            entries.push_back(*entry);
    }
    closedir(proc);
    return entries;
}

// The processes of the group, those of the adopted ones that are this process's children now,
// and all their descendants, zombies included. A helper that left the group is found through
// its parent while that lives, and as an adopted one once it has been handed to this process.
std::vector<ProcessEntry> TreeOf(pid_t group, const std::set<pid_t>& adopted = {})
{
    const std::vector<ProcessEntry> all = AllProcesses();
    std::set<pid_t> members;
    for (const ProcessEntry& entry : all) {
        if (entry.group == group || (adopted.contains(entry.pid) && entry.parent == getpid()))
            members.insert(entry.pid);
    }
    for (bool grown = true; grown;) {
        grown = false;
        for (const ProcessEntry& entry : all) {
            if (!members.contains(entry.pid) && members.contains(entry.parent)) {
                members.insert(entry.pid);
                grown = true;
            }
        }
    }
    std::vector<ProcessEntry> tree;
    for (const ProcessEntry& entry : all) {
        if (members.contains(entry.pid))
            tree.push_back(entry);
    }
    // The program first: it leads its group.
    std::stable_partition(tree.begin(), tree.end(),
                          [group](const ProcessEntry& entry) { return entry.pid == group; });
    return tree;
}

// The groups of the trees that run, for a signal that ends this program before their owners
// could end them.
std::array<std::atomic<pid_t>, 8> runningGroups{};

void KillRunningGroups(int signalNumber)
{
    for (std::atomic<pid_t>& group : runningGroups) {
        if (const pid_t pid = group.load(); pid > 0)
            kill(-pid, SIGKILL);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void Register(pid_t group)
{
    for (std::atomic<pid_t>& slot : runningGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, group))
            return;
    }
}

void Unregister(pid_t group)
{
    for (std::atomic<pid_t>& slot : runningGroups) {
        pid_t expected = group;
        slot.compare_exchange_strong(expected, 0);
    }
}

std::vector<char*> NullTerminated(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProcessTree::ProcessTree(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const std::string& outputFile)
{
    // All that the child needs is made before the fork: a child of a threaded process may only
    // make calls that are safe in a signal handler until it runs the program.
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environment;
    const std::vector<char*> argv = NullTerminated(argumentTexts);
    const std::vector<char*> envp = NullTerminated(environmentTexts);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (input < 0 || output < 0) {
        std::perror(outputFile.c_str());
        close(input);
        close(output);
        return;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(input);
    close(output);
    if (pid < 0) {
        std::perror("fork");
        return;
    }
    // Also here, so that the group exists whichever of the two runs first.
    setpgid(pid, pid);
    m_root = pid;
    Register(pid);
}

ProcessTree::~ProcessTree()
{
    Kill();
}

bool ProcessTree::Runs() const
{
    const std::optional<ProcessEntry> entry = m_root > 0 ? ReadEntry(m_root) : std::nullopt;
    return entry && IsAlive(*entry);
}

std::vector<pid_t> ProcessTree::Members() const
{
    std::vector<pid_t> pids;
    if (m_root <= 0)
        return pids;
    for (const ProcessEntry& entry : TreeOf(m_root)) {
        if (IsAlive(entry))
            pids.push_back(entry.pid);
    }
    return pids;
}

void ProcessTree::Kill()
{
    if (m_root <= 0)
        return;
    // A killed parent hands its children to this process, which reaps them in a later round.
    std::set<pid_t> seen;
    std::vector<ProcessEntry> tree = TreeOf(m_root);
    for (int round = 0; round < KillRounds && !tree.empty(); ++round) {
        bool reaped = false;
        for (const ProcessEntry& entry : tree) {
            seen.insert(entry.pid);
            kill(entry.pid, SIGKILL);
        }
        for (const ProcessEntry& entry : tree) {
            if (entry.parent == getpid())
                reaped = waitpid(entry.pid, nullptr, 0) == entry.pid || reaped;
        }
        if (!reaped)
            std::this_thread::sleep_for(KillRoundPause);
        tree = TreeOf(m_root, seen);
    }
    if (!tree.empty())
        std::fprintf(stderr, "%zu processes of the tree of %d would not end\n", tree.size(),
                     m_root);
    Unregister(m_root);
    m_root = -1;
}

bool ProcessTree::BecomeOwnerOfTrees()
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("PR_SET_CHILD_SUBREAPER");
        return false;
    }
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        signal(signalNumber, KillRunningGroups);
    return true;
}
