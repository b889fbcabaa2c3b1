// The PC/SC daemon's state as systemd's units of the service and of its socket report it.
#include "ServiceControlSystemd.h"

#include <gtest/gtest.h>

namespace {

// The rows set an order of precedence: one active unit is enough for Running, even beside an
// inactive or unreported one; next, a unit on its way up or down gives Pending; a failed or
// inactive service is Stopped; only when neither unit reports anything is the state Unknown.
TEST(SmartCardDaemonState, AListeningSocketCountsAsARunningDaemon)
{
    const struct
    {
        const char* service;
        const char* socket;
        ServiceState state;
    } cases[] = {
        {"active", "active", ServiceState::Running},
        {"inactive", "active", ServiceState::Running},
        {"active", "", ServiceState::Running},
        {"activating", "inactive", ServiceState::Pending},
        {"inactive", "deactivating", ServiceState::Pending},
        {"failed", "inactive", ServiceState::Stopped},
        {"inactive", "", ServiceState::Stopped},
        {"", "", ServiceState::Unknown},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(SmartCardDaemonState(QString::fromLatin1(test.service),
                                       QString::fromLatin1(test.socket)),
                  test.state)
            << test.service << " / " << test.socket;
    }
}

} // namespace
