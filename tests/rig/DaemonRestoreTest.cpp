#include "RigDaemon.h"

#include <gtest/gtest.h>

namespace {

// Runs after the tests that stop the PC/SC daemon, whatever became of them: the tests that
// follow need the daemon, and the daemon's own tools can bring it back.
TEST(DaemonRestore, TheDaemonRunsAgain)
{
    ASSERT_TRUE(RigDaemon());
    EXPECT_TRUE(RestoreRigDaemon());
}

} // namespace
