/*
 * Checks that an empty message logged before any other counts as a repeat of the empty last
 * message and creates no file, and that the message after it becomes the first line of the log.
 */
#include "ClassDebug.h"
#include "DebugLogEnvironment.h"
#include "LogLines.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A process of its own: the last message is empty only before the first call.
TEST(DebugLogStart, EmptyFirstMessageWritesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DebugLogEnvironment::SetFolder(folder.path());
    // The fixed month decides the file name read below.
    DebugLogEnvironment::SetClock([] { return QDateTime(QDate(2014, 2, 14), QTime(9, 5, 7)); });
    ASSERT_TRUE(LastLogMessage().isEmpty());

    DebugLog(QString());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    DebugLog(QStringLiteral("Started"));
    const QList<LogLine> lines = ReadLogLines(folder.filePath("2014-02-quillarine.log"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].message, QStringLiteral("Started"));
    DebugLogEnvironment::Reset();
}
