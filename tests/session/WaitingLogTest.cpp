// What a waiting worker leaves in the debug log, as quillarine-read runs it: a copy of the
// program in a folder of its own, whose log is the worker's alone. With a reader and no card,
// and with no reader at all: the PC/SC daemon then runs with an empty reader configuration,
// and the real one is brought back afterwards. The reader listing says then that there is none.
#include "CardPresence.h"
#include "ClientLog.h"
#include "QtPrinters.h"
#include "ReadToolRun.h"
#include "RigDaemon.h"
#include "VirtualCard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A card poll of the worker: up to a second's wait for a card, then half a second of rest.
constexpr double CardPollSeconds = 1.5;

class WaitingLog : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLARINE_READ), program));
        // The daemon may still report the card of a test that has just ended.
        ASSERT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
    }

    // Runs the tool for the time against a service address that it never reaches.
    ToolRun Wait(int seconds) const
    {
        return RunReadTool(program, {QStringLiteral("--service"),
                                     QStringLiteral("https://127.0.0.29/applet"),
                                     QStringLiteral("--timeout"), QString::number(seconds)});
    }

    // The log's messages after the first one that starts with the text.
    QStringList LogAfter(const QString& start) const
    {
        return ClientLog(folder.path()).MessagesAfter(start);
    }

    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("quillarine-read"));
};

TEST_F(WaitingLog, AWorkerWaitingForACardWritesAlmostNothingAfterItsFirstCycle)
{
    const ToolRun run = Wait(30);

    EXPECT_EQ(run.exitCode, 124);
    EXPECT_GE(run.lines.filter(QStringLiteral("progress Waiting for card in: ")).size(), 15);
    const QStringList after = LogAfter(QStringLiteral("Status = Waiting for card in: "));
    EXPECT_LE(after.size(), 6) << after.join(QLatin1Char('\n')).toStdString();
}

// The daemon of the test rig, replaced for the test by one that lists no reader.
class NoReader : public WaitingLog
{
protected:
    void SetUp() override
    {
        WaitingLog::SetUp();
        ASSERT_TRUE(emptyConfiguration.isValid());
        ASSERT_TRUE(ReplaceRigDaemon({QStringLiteral("--config"), emptyConfiguration.path()}));
    }

    void TearDown() override { EXPECT_TRUE(RestoreRigDaemon()); }

    QTemporaryDir emptyConfiguration;
};

TEST_F(NoReader, AWorkerWithoutAReaderCyclesOncePerCardPollAndWritesAlmostNothing)
{
    constexpr int Seconds = 15;
    const ToolRun run = Wait(Seconds);

    EXPECT_EQ(run.exitCode, 124);
    const qsizetype cycles =
        run.lines.filter(QStringLiteral("progress Unable to find any reader!")).size();
    EXPECT_GE(cycles, 2);
    EXPECT_LE(cycles, static_cast<qsizetype>(Seconds / CardPollSeconds) + 1);
    const QStringList after = LogAfter(QStringLiteral("Status = Unable to find any reader!"));
    EXPECT_LE(after.size(), 6) << after.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NoReader, ListingTheReadersSaysThereIsNone)
{
    const ToolRun run = RunReadTool(program, {QStringLiteral("--list-readers")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines, QStringList());
    EXPECT_EQ(run.errors, QStringLiteral("quillarine-read: no reader\n"));
}

} // namespace
