#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

// One run of quillarine-read as a program: its exit code (-1 when it did not end normally),
// the lines it printed and what it wrote on standard error.
struct ToolRun
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Whether the program's standard input ends after the input, or stays open, as a terminal's
// does, for as long as the program runs.
enum class InputEnd { Closed, KeptOpen };

// quillarine-read running while the test watches what it prints, or does something to its
// card, its reader or the PC/SC daemon meanwhile. It runs without a display, so its idle time
// is 0 whatever a test display has been doing, with the input on its standard input.
class RunningTool
{
public:
    RunningTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                InputEnd end = InputEnd::Closed);
    // A program still running is killed.
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    // True once the program has printed the line; false when the time ran out or the program
    // ended first.
    bool WaitForLine(const QString& line, std::chrono::milliseconds timeout);
    // Stops the program where it is and lets it go on, as a machine busy elsewhere would: what
    // changes meanwhile, it finds changed at once, without having seen it happen.
    void Suspend();
    void Resume();
    // Waits for the end. A program still running after the time hangs: the test fails, the
    // program is killed and its run has the exit code -1.
    ToolRun Finish(std::chrono::milliseconds timeout);

private:
    void ReadLines();
    void Signal(int signal);

    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};

// Runs the program to its end, for up to 90 s.
ToolRun RunReadTool(const QString& program, const QStringList& arguments,
                    const QByteArray& input = {}, InputEnd end = InputEnd::Closed);
