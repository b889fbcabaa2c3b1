#pragma once

#include <QString>
#include <QStringList>

// What the program is told on its command line: the start mode and the service environment.
struct CommandLine
{
    // "loyalty" (windowed) or "connect" (the kiosk).
    QString Mode = QStringLiteral("loyalty");
    // "prod", "dev", "preprod" or "demo"; any other text is kept and served as "prod".
    QString Environment = QStringLiteral("prod");

    bool IsConnectMode() const { return Mode == QStringLiteral("connect"); }
};

// Reads the arguments that follow the program name. Both are compared exactly, letter case
// included: a mode other than "connect" or "loyalty" is taken as "loyalty".
CommandLine ReadCommandLine(const QStringList& arguments);
