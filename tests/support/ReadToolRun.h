#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One run of quillarine-read as a program: its exit code (-1 when it did not end normally)
// and the lines it printed.
struct ToolRun
{
    int exitCode = -1;
    QStringList lines;
};

// Whether the program's standard input ends after the input, or stays open, as a terminal's
// does, for as long as the program runs.
enum class InputEnd { Closed, KeptOpen };

// Runs the program without a display, so its idle time is 0 whatever a test display has
// been doing, with the input on its standard input.
ToolRun RunReadTool(const QString& program, const QStringList& arguments,
                    const QByteArray& input = {}, InputEnd end = InputEnd::Closed);
