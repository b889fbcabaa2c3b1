#include "ClassCheckService.h"
#include "ClassDebug.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "ServiceControlFake.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <utility>

namespace {

const QString NotFound = QStringLiteral("Service Smart card not found.");
const QString Restarting = QStringLiteral("Service SCardSvr not running, restarting");

// The state here is the one the manager lists; the states seen by later queries come from the
// script's queryAnswers.
const ServiceStatus DaemonRunning{SmartCardServiceName, ServiceState::Running};
const ServiceStatus DaemonStopped{SmartCardServiceName, ServiceState::Stopped};
const ServiceStatus Other{QStringLiteral("cups"), ServiceState::Stopped};

struct Script
{
    QList<ServiceStatus> services;
    QList<ServiceState> queryAnswers = {};
    QString failingCall = {};
    bool refuseAllAccess = false;
    QString refusedCall = {};

    operator ServiceControlFake::Script() const
    {
        return {services, refuseAllAccess, queryAnswers, failingCall, refusedCall};
    }
};

// The service check against a scripted service manager, with the pauses between status
// queries written into the manager's journal instead of slept.
class CheckServiceTest : public ::testing::Test
{
protected:
    // May be called again within a test: each call installs a new fake with an empty journal. The
    // pause hook shares ownership of the fake it writes to.
    void Use(const Script& script)
    {
        m_fake = std::make_shared<ServiceControlFake>(script);
        ReplaceServiceControl(m_fake);
        SetServicePause([fake = m_fake](std::chrono::milliseconds pause) {
            fake->Note(QStringLiteral("pause %1").arg(pause.count()));
        });
    }

    void TearDown() override
    {
        // Some tests install hooks that refer to their own locals, which are gone by now, so no
        // hook may stay for the next test.
        SetServicePause({});
        ReplaceServiceControl(nullptr);
    }

    QStringList Journal() const { return m_fake->Journal(); }

    std::shared_ptr<ServiceControlFake> m_fake;
};

// The queries of a wait that ends at the given answer: the first at once, the others each
// after a pause of a second.
QStringList Queries(int count)
{
    QStringList entries{QStringLiteral("query")};
    // Gives 2 * count - 1 entries: Queries(3) is query, pause, query, pause, query.
    for (int query = 1; query < count; ++query)
        entries << QStringLiteral("pause 1000") << QStringLiteral("query");
    return entries;
}

TEST_F(CheckServiceTest, RunningDaemonIsLeftAlone)
{
    // The daemon comes second in the list, so it has to be found by name.
    Use({{Other, DaemonRunning}});
    const LogCapture log;
    EXPECT_TRUE(CheckService());
    EXPECT_EQ(Journal(), QStringList({"open manager all access", "list", "close manager"}));
    EXPECT_EQ(log.Messages(), QStringList());
}

TEST_F(CheckServiceTest, StoppedDaemonIsStartedAndWaitedForUntilRunning)
{
    // One answer is used up per query. Neither Stopped nor Pending ends the wait for a start; the
    // third answer does, hence Queries(3). The manager opened for listing stays open throughout,
    // so two are closed at the end.
    Use({{DaemonStopped}, {ServiceState::Stopped, ServiceState::Pending, ServiceState::Running}});
    const LogCapture log;
    EXPECT_TRUE(CheckService());
    EXPECT_EQ(Journal(), QStringList({"open manager all access", "list", "open manager execute",
                                      "open service SCardSvr", "start"}) +
                             Queries(3) +
                             QStringList({"close service", "close manager", "close manager"}));
    EXPECT_EQ(log.Messages(), QStringList({Restarting}));
}

TEST_F(CheckServiceTest, DaemonThatNeverRunsIsQueriedElevenTimesASecondApart)
{
    // The one scripted answer serves every query, so the wait can end only by its count.
    Use({{DaemonStopped}, {ServiceState::Pending}});
    CheckService();
    const QStringList journal = Journal();
    const qsizetype start = journal.indexOf(QStringLiteral("start"));
    ASSERT_GE(start, 0);
    // Eleven queries and the ten pauses between them make 21 entries, so the closing calls begin
    // at start + 22.
    EXPECT_EQ(journal.mid(start + 1, 21), Queries(11));
    EXPECT_EQ(journal.mid(start + 22),
              QStringList({"close service", "close manager", "close manager"}));
}

TEST_F(CheckServiceTest, NoDaemonListedIsNotFoundAtEveryCheck)
{
    for (const Script& script : {Script{{Other}}, Script{{}}}) {
        Use(script);
        const LogCapture log;
        CheckService();
        DebugLog(QStringLiteral("between"));
        CheckServiceOnCardError();
        const QStringList listing{"open manager all access", "list", "close manager"};
        EXPECT_EQ(Journal(), listing + listing);
        EXPECT_EQ(log.Messages(), QStringList({NotFound, "between", NotFound}));
    }
}

// Whatever the system does not let the check do, it says once; the daemon is not waited for
// after a refusal, and never called not found.
TEST_F(CheckServiceTest, ARefusalIsLoggedOnceAndNothingWaitsForIt)
{
    const QString unchecked = QStringLiteral("Check Service: the daemon cannot be checked: ");
    const QString unrestarted = QStringLiteral("Check Service: the daemon cannot be restarted: ");
    const struct
    {
        void (*check)();
        Script script;
        QStringList firstMessages;
        QStringList laterMessages;
        QStringList firstJournal;
    } cases[] = {
        {[] { CheckService(); },
         {{DaemonStopped}, {}, {}, true},
         {unchecked + "no access"},
         {},
         {"open manager all access"}},
        {[] { CheckService(); },
         {{DaemonStopped}, {ServiceState::Stopped}, {}, false, "start"},
         {Restarting, unrestarted + "may not start"},
         {Restarting},
         {"open manager all access", "list", "open manager execute", "open service SCardSvr",
          "start", "close service", "close manager", "close manager"}},
        {CheckServiceOnCardError,
         {{DaemonRunning}, {ServiceState::Running}, {}, false, "stop"},
         {unrestarted + "may not stop"},
         {},
         {"open manager all access", "list", "open manager execute", "open service SCardSvr",
          "stop", "close service", "close manager", "close manager"}},
        {CheckServiceOnCardError,
         {{DaemonStopped}, {}, {}, false, "open manager execute"},
         {unrestarted + "may not open manager execute", Restarting},
         {Restarting},
         {"open manager all access", "list", "open manager execute", "close manager"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.script.refusedCall.toStdString());
        Use(test.script);
        const LogCapture log;
        test.check();
        EXPECT_EQ(Journal(), test.firstJournal);
        // The log leaves out a repeat of its last message: the checks' lines have others between.
        DebugLog(QStringLiteral("second"));
        test.check();
        DebugLog(QStringLiteral("third"));
        test.check();
        EXPECT_EQ(log.Messages(), test.firstMessages + QStringList({"second"}) +
                                      test.laterMessages + QStringList({"third"}) +
                                      test.laterMessages);
    }
}

TEST_F(CheckServiceTest, CardErrorRestartsEvenARunningDaemon)
{
    // The wait after the stop takes the first two answers and ends at Stopped; the wait after the
    // start takes the other two and ends at Running.
    Use({{DaemonRunning},
         {ServiceState::Running, ServiceState::Stopped, ServiceState::Pending,
          ServiceState::Running}});
    const LogCapture log;
    CheckServiceOnCardError();
    EXPECT_EQ(Journal(), QStringList({"open manager all access", "list", "open manager execute",
                                      "open service SCardSvr", "stop"}) +
                             Queries(2) + QStringList({"start"}) + Queries(2) +
                             QStringList({"close service", "close manager", "close manager"}));
    EXPECT_EQ(log.Messages(), QStringList());
}

TEST_F(CheckServiceTest, CardErrorTellsOfAStoppedDaemonOnlyAfterTheRestart)
{
    Use({{DaemonStopped}, {ServiceState::Stopped, ServiceState::Pending, ServiceState::Running}});
    const LogCapture log;
    int pauses = 0;
    // Replaces the hook set by Use, so that pauses appear in the log among the messages. The wait
    // after the stop ends at once on Stopped; the only pause follows Pending, after the start. A
    // message sent before the restart would therefore come ahead of "1".
    SetServicePause([&](std::chrono::milliseconds) { DebugLog(QString::number(++pauses)); });
    CheckServiceOnCardError();
    EXPECT_EQ(log.Messages(), QStringList({"1", Restarting}));
}

TEST_F(CheckServiceTest, FaultsOfTheBackendAreLoggedOrIgnoredAsTheCheckSays)
{
    const struct
    {
        // The lambdas below drop the result of CheckService, so that both checks fit this pointer
        // type.
        void (*check)();
        Script script;
        QStringList messages;
    } cases[] = {
        {[] { CheckService(); },
         {{DaemonStopped}, {}, "start"},
         {Restarting, "Unable to start service..."}},
        {[] { CheckService(); }, {{DaemonStopped}, {}, "list"}, {"Check Serviced: refused list"}},
        {CheckServiceOnCardError, {{DaemonRunning}, {}, "stop"}, {}},
        {CheckServiceOnCardError, {{DaemonStopped}, {}, "open service SCardSvr"}, {Restarting}},
    };
    for (const auto& test : cases) {
        Use(test.script);
        const LogCapture log;
        test.check();
        EXPECT_EQ(log.Messages(), test.messages) << test.script.failingCall.toStdString();
        // Whichever call is refused, every manager opened must be closed again. A refused list
        // comes when only the first is open, a refused start when both are.
        EXPECT_EQ(Journal().count(QStringLiteral("close manager")),
                  Journal().count(QStringLiteral("open manager all access")) +
                      Journal().count(QStringLiteral("open manager execute")));
    }
}

// A restart after a card error holds the daemon for up to twenty seconds; a check that comes
// meanwhile from the UI thread leaves the daemon to it and returns at once.
TEST_F(CheckServiceTest, ACheckDuringARestartLeavesTheDaemonToIt)
{
    Use({{DaemonStopped}, {ServiceState::Stopped, ServiceState::Pending, ServiceState::Running}});
    std::promise<void> paused;
    std::promise<void> resume;
    // Only the first pause blocks: a promise can be set only once, and a second set_value would
    // throw.
    SetServicePause([&, first = true](std::chrono::milliseconds) mutable {
        if (!std::exchange(first, false))
            return;
        paused.set_value();
        resume.get_future().wait();
    });
    std::thread restart(CheckServiceOnCardError);
    // From here the restart stands still inside its pause, after the start, so the journal cannot
    // change while it is compared.
    paused.get_future().wait();
    const QStringList duringRestart = Journal();

    const LogCapture log;
    // Would hang if the check waited for the restart, which is released only further down. The
    // checks here are EXPECT, not ASSERT: leaving early would destroy a thread that is still
    // joinable and end the program.
    EXPECT_TRUE(CheckService());
    EXPECT_EQ(Journal(), duringRestart);
    EXPECT_EQ(log.Messages(), QStringList({"Check Service: the daemon is being restarted"}));
    resume.set_value();
    restart.join();
    EXPECT_EQ(Journal().count(QStringLiteral("start")), 1);
}

} // namespace
