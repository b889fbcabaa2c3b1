#include "ConsoleWindow.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Room for any PIN line without growing, so that no shorter copy is left behind unwiped.
constexpr std::size_t LineRoom = 256;

// One line from the stream, without its line end; empty at the end of the input. The stream
// must be unbuffered, and the bytes are overwritten once converted: the line is a PIN, and
// no copy of it stays in a buffer of ours.
QString ReadLine(std::FILE* stream)
{
    std::string line;
    line.reserve(LineRoom);
    for (int c = std::fgetc(stream); c != EOF && c != '\n'; c = std::fgetc(stream)) {
        if (line.size() < LineRoom)
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QString text = QString::fromLocal8Bit(line);
    std::fill(line.begin(), line.end(), '\0');
    return text;
}

// The line typed on the controlling terminal, not shown while typed.
QString ReadHiddenLine()
{
    std::FILE* terminal = std::fopen("/dev/tty", "r+");
    if (!terminal)
        return {};
    std::setvbuf(terminal, nullptr, _IONBF, 0);
    const int descriptor = fileno(terminal);
    std::fputs("PIN: ", terminal);
    std::fflush(terminal);
    termios saved{};
    const bool hidden = tcgetattr(descriptor, &saved) == 0;
    if (hidden) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(descriptor, TCSAFLUSH, &silent);
    }
    const QString pin = ReadLine(terminal);
    if (hidden)
        tcsetattr(descriptor, TCSAFLUSH, &saved);
    std::fputs("\n", terminal);
    std::fclose(terminal);
    return pin;
}

} // namespace

ConsoleWindow::ConsoleWindow(bool pinFromStandardInput)
    : m_pinFromStandardInput(pinFromStandardInput)
{
    if (m_pinFromStandardInput)
        std::setvbuf(stdin, nullptr, _IONBF, 0);
}

void ConsoleWindow::SetStatusText(const QString& text)
{
    PrintLine(QStringLiteral("progress ") + text);
}

void ConsoleWindow::LoadUrl(const QString& address)
{
    m_navigated = true;
    PrintLine(QStringLiteral("navigate ") + address);
}

void ConsoleWindow::ExecuteScript(const QString& script)
{
    PrintLine(QStringLiteral("script ") + script);
}

// A console has nothing to raise.
void ConsoleWindow::BringToFront() {}

QString ConsoleWindow::AskPin()
{
    return m_pinFromStandardInput ? ReadLine(stdin) : ReadHiddenLine();
}

void ConsoleWindow::PrintLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}
