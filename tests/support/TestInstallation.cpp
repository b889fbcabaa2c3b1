/*
 * Writes installation settings into ini files, and clears and reads the log file that
 * GetLogFileName names.
 */
#include "TestInstallation.h"

#include "ClassDebug.h"
#include "ExecutablePaths.h"
#include "ProfileFile.h"

#include <QFile>

#include <gtest/gtest.h>

void SetInstallationSetting(const QString& key, const QString& value)
{
    SetInstallationSetting(ExecutablePaths::IniFileName(), key, value);
}

void SetInstallationSetting(const QString& iniFileName, const QString& key, const QString& value)
{
    ProfileFile ini(iniFileName);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Installation"), key, value))
        << qPrintable(iniFileName);
}

void StartFreshDebugLog()
{
    // current_test_info is null outside a running test, so this must be called from within one.
    DebugLog(QStringLiteral("Fresh log for ") +
             QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name()));
    QFile::remove(GetLogFileName());
}

QString DebugLogText()
{
    QFile file(GetLogFileName());
    // No log yet counts as an empty one, so a test can search the text without checking first.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll());
}
