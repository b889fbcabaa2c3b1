/*
 * Starts a program through QProcess, feeds it input and gathers what it prints. WaitForLine and
 * Finish both call ReadLines, which moves standard output through m_pending into m_lines. The
 * lines stay there, so Finish returns also those that WaitForLine has already seen. Standard error
 * is read once, in Finish.
 */
#include "ReadToolRun.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

RunningTool::RunningTool(const QString& program, const QStringList& arguments,
                         const QByteArray& input, InputEnd end)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    m_process.write(input);
    // QProcess closes the channel after the bytes written above have gone out, so the input is not
    // cut short.
    if (end == InputEnd::Closed)
        m_process.closeWriteChannel();
}

RunningTool::~RunningTool()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool RunningTool::WaitForLine(const QString& line, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Read before the state is checked: a program's last lines count even when it ended during
        // the wait below. A line printed before this call counts too, but not one still without
        // its newline.
        ReadLines();
        if (m_lines.contains(line))
            return true;
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(
            static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
    }
}

void RunningTool::Suspend()
{
    Signal(SIGSTOP);
}

void RunningTool::Resume()
{
    Signal(SIGCONT);
}

void RunningTool::Signal(int signal)
{
    // A pid of 0 would reach the test's own process group.
    if (const auto pid = static_cast<pid_t>(m_process.processId()); pid > 0)
        ::kill(pid, signal);
}

ToolRun RunningTool::Finish(std::chrono::milliseconds timeout)
{
    ToolRun run;
    if (!m_process.waitForFinished(static_cast<int>(timeout.count()))) {
        ADD_FAILURE() << m_process.program().toStdString() << " still ran after " << timeout.count()
                      << " ms";
        m_process.kill();
        m_process.waitForFinished();
    } else if (m_process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = m_process.exitCode();
    }
    ReadLines();
    // The program has ended, so a last line without a newline is complete now.
    if (!m_pending.isEmpty())
        m_lines.append(QString::fromLocal8Bit(m_pending));
    m_pending.clear();
    run.lines = m_lines;
    run.errors = QString::fromLocal8Bit(m_process.readAllStandardError());
    return run;
}

void RunningTool::ReadLines()
{
    m_pending += m_process.readAllStandardOutput();
    // Bytes are decoded once their line is whole, so a character split between two reads stays
    // intact. From "a\n\nb" the list gets "a", the blank line is dropped and "b" stays pending.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        if (end > 0)
            m_lines.append(QString::fromLocal8Bit(m_pending.left(end)));
        m_pending.remove(0, end + 1);
    }
}

ToolRun RunReadTool(const QString& program, const QStringList& arguments, const QByteArray& input,
                    InputEnd end)
{
    using namespace std::chrono_literals;
    return RunningTool(program, arguments, input, end).Finish(90s);
}
