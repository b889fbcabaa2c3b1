#include "ProcessTree.h"
#include "ProcessUsage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Whether any process, a zombie included, still has the id.
bool Exists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}

// The ids the script wrote to its file, one a line, once there are as many as expected.
std::vector<pid_t> WrittenIds(const std::string& fileName, std::size_t count)
{
    std::vector<pid_t> ids;
    for (int attempt = 0; attempt < 500 && ids.size() < count; ++attempt) {
        std::this_thread::sleep_for(10ms);
        ids.clear();
        std::ifstream file(fileName);
        for (pid_t id = 0; file >> id;)
            ids.push_back(id);
    }
    return ids;
}

struct TreeCase
{
    const char* name;
    // A shell script that writes the ids of the processes it leaves running to the file $1,
    // one a line.
    const char* script;
    std::size_t processes;
    // Whether the shell itself has ended once the ids are written.
    bool rootEnds;
};

class ProcessTreeEnd : public testing::TestWithParam<TreeCase>
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(ProcessTree::BecomeOwnerOfTrees()); }

    std::string Path(const char* name) const
    {
        return testing::TempDir() + "/" + GetParam().name + "." + name;
    }
};

TEST_P(ProcessTreeEnd, LeavesNoProcessAndNoZombie)
{
    const TreeCase& tree = GetParam();
    const std::string ids = Path("ids");
    std::remove(ids.c_str());
    std::vector<pid_t> left;
    {
        ProcessTree processes("/bin/sh", {"-c", tree.script, "sh", ids}, {"PATH=/usr/bin:/bin"},
                              Path("out"));
        ASSERT_TRUE(processes.Started());
        left = WrittenIds(ids, tree.processes);
        ASSERT_EQ(left.size(), tree.processes);
        if (tree.rootEnds) {
            for (int attempt = 0; attempt < 500 && processes.Runs(); ++attempt)
                std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(processes.Runs(), !tree.rootEnds);
        // Every process the script left is found as a member while it runs.
        const std::vector<pid_t> members = processes.Members();
        for (const pid_t pid : left)
            EXPECT_NE(std::find(members.begin(), members.end(), pid), members.end()) << pid;
        EXPECT_GT(ProportionalMemoryMb(members), 0);
        EXPECT_EQ(ProcessorSeconds(members).size(), members.size());
    }
    for (const pid_t pid : left)
        EXPECT_FALSE(Exists(pid)) << "process " << pid << " outlived its tree";
}

const TreeCase Cases[] = {
    {"children", "sleep 60 & echo $! >\"$1\"; sleep 60 & echo $! >>\"$1\"; wait", 2, false},
    // A grandchild in a session of its own: found through its parent, not its group.
    {"own_session", "setsid sleep 60 & echo $! >\"$1\"; wait", 1, false},
    // The shell ends first: its children become this process's, which must reap them.
    {"orphans", "sleep 60 & echo $! >\"$1\"; sleep 60 & echo $! >>\"$1\"; exit 0", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Trees, ProcessTreeEnd, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TreeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ProcessTreeStart, AProgramThatCannotRunEndsAtOnce)
{
    ProcessTree processes("/nonexistent/program", {}, {}, testing::TempDir() + "/missing.out");
    for (int attempt = 0; attempt < 500 && processes.Runs(); ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(processes.Runs());
}

} // namespace
