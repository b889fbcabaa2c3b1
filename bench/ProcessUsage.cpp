/*
 * Measures memory and processor time for a list of process ids, reading both from the kernel one
 * process at a time. A process whose figures cannot be read adds nothing and raises no error.
 * Processor use over an interval takes two snapshots, one before and one after, which are then
 * subtracted process by process.
 */
#include "ProcessUsage.h"

#include <fstream>
#include <sstream>
#include <string>

#include <time.h>

double ProportionalMemoryMb(const std::vector<pid_t>& pids)
{
    double kilobytes = 0;
    for (const pid_t pid : pids) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            std::istringstream fields(line);
            std::string name;
            double value = 0;
            // A line such as "Pss: 2048 kB" passes and adds 2048; a line whose second field is no
            // number fails the extraction and is passed over.
            if (fields >> name >> value && name == "Pss:") {
                kilobytes += value;
                break;
            }
        }
    }
    return kilobytes / 1024;
}

std::map<pid_t, double> ProcessorSeconds(const std::vector<pid_t>& pids)
{
    std::map<pid_t, double> seconds;
    for (const pid_t pid : pids) {
        // The process's own processor clock counts in nanoseconds, where /proc counts ticks of
        // 10 ms: a client that waits uses a few milliseconds in a second.
        clockid_t clock{};
        timespec used{};
        if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &used) == 0)
            seconds[pid] = static_cast<double>(used.tv_sec) + used.tv_nsec / 1e9;
    }
    return seconds;
}

double ProcessorSecondsBetween(const std::map<pid_t, double>& before,
                               const std::map<pid_t, double>& after)
{
    double used = 0;
    for (const auto& [pid, seconds] : after) {
        const auto earlier = before.find(pid);
        // With {10: 2.0} before and {10: 2.5, 11: 0.3} after, the sum is 0.5 + 0.3 = 0.8.
        used += seconds - (earlier != before.end() ? earlier->second : 0);
    }
    return used;
}
