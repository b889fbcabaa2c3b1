#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// A program started in a process group of its own, with every process it starts in turn: a
// browser and the engine's helper processes. Ending it kills and reaps them all, whatever
// state the measurement left them in.
class ProcessTree
{
public:
    // Starts the program with the arguments and the environment ("NAME=value" entries); its
    // standard output and error go to the output file. It also dies when this process does.
    ProcessTree(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::string& outputFile);
    ~ProcessTree();
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

    // False when the program could not be started.
    bool Started() const { return m_root > 0; }
    // Whether the program itself still runs.
    bool Runs() const;
    // The processes of the tree that still run, the program first.
    std::vector<pid_t> Members() const;
    // Kills every process of the tree and reaps those that become this process's children.
    void Kill();

    // Makes this process the reaper of its descendants' orphans, so that a helper whose parent
    // dies stays within reach, as a child of this process, until it is reaped; and has an
    // interrupt or a termination of this process kill the trees that run. Once, before the first
    // tree starts.
    static bool BecomeOwnerOfTrees();

private:
    pid_t m_root = -1;
};
