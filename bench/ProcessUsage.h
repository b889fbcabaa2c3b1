#pragma once

#include <map>
#include <vector>

#include <sys/types.h>

// The proportional set size of the processes together, in MB: a page that several processes
// share counts a share to each, so the sum counts each page of the group once (a sum of
// resident sizes would count the engine's libraries once for every helper process). Processes
// that have ended meanwhile count nothing.
double ProportionalMemoryMb(const std::vector<pid_t>& pids);

// The processor time each process has used so far, in seconds, over all its threads, ended
// threads included. A process that has ended meanwhile is left out.
std::map<pid_t, double> ProcessorSeconds(const std::vector<pid_t>& pids);

// The processor time the processes used between two readings of ProcessorSeconds; a process
// that is only in the later one counts all of its time.
double ProcessorSecondsBetween(const std::map<pid_t, double>& before,
                               const std::map<pid_t, double>& after);
