#pragma once

#include <QString>

// Writes a key of section "Installation" into the ini file, the file a program reads its
// installation settings from; without one, into the test executable's own.
void SetInstallationSetting(const QString& key, const QString& value);
void SetInstallationSetting(const QString& iniFileName, const QString& key, const QString& value);

// Empties the debug log, after a line of its own so that the next line is written even when
// it repeats the last one before.
void StartFreshDebugLog();

// The text of the current month's debug log beside the test executable; empty when none.
QString DebugLogText();
