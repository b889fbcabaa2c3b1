#include "ConsoleWindow.h"

#include "CodePage.h"
#include "SecretWipe.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

// Room for any PIN line without growing, so that no shorter copy is left behind unwiped.
constexpr qsizetype LineRoom = 256;

// Whether a byte can be read before the deadline; the end of the input counts as one.
bool AwaitInput(int descriptor, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
        const qint64 remaining = deadline.remainingTime();
        const int ready = poll(&watched, 1, remaining < 0 ? -1 : static_cast<int>(remaining));
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
}

// One line from the descriptor, without its line end, read a byte at a time so that nothing
// after it is taken from the input; at the end of the input, what came before it, so a prompt
// answered with the end alone is cancelled. Nothing when the deadline passed first. The bytes
// are overwritten once converted: the line is a PIN, and no copy of it stays in a buffer of
// ours.
std::optional<QString> ReadLine(int descriptor, const QDeadlineTimer& deadline)
{
    QByteArray line;
    line.reserve(LineRoom);
    std::optional<QString> text;
    for (;;) {
        if (!AwaitInput(descriptor, deadline))
            break;
        char byte = 0;
        const ssize_t got = read(descriptor, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == '\n') {
            if (line.endsWith('\r'))
                line.chop(1);
            text = FromAnsi(line);
            break;
        }
        if (line.size() < LineRoom)
            line.append(byte);
    }
    WipeBytes(line, "PIN line");
    return text;
}

void Write(int descriptor, const char* text)
{
    const std::string_view rest(text);
    for (std::size_t done = 0; done < rest.size();) {
        const ssize_t written = write(descriptor, rest.data() + done, rest.size() - done);
        if (written < 0 && errno != EINTR)
            return;
        if (written > 0)
            done += static_cast<std::size_t>(written);
    }
}

// The line typed on the controlling terminal, not shown while typed; the echo comes back
// however the read ends.
std::optional<QString> ReadHiddenLine(const QDeadlineTimer& deadline)
{
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (terminal < 0)
        return QString();
    Write(terminal, "PIN: ");
    termios saved{};
    const bool hidden = tcgetattr(terminal, &saved) == 0;
    if (hidden) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(terminal, TCSAFLUSH, &silent);
    }
    std::optional<QString> pin = ReadLine(terminal, deadline);
    if (hidden)
        tcsetattr(terminal, TCSAFLUSH, &saved);
    Write(terminal, "\n");
    close(terminal);
    return pin;
}

} // namespace

ConsoleWindow::ConsoleWindow(bool pinFromStandardInput, QDeadlineTimer deadline)
    : m_pinFromStandardInput(pinFromStandardInput)
    , m_deadline(deadline)
{}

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

// A prompt that the deadline overtakes stays unanswered: the run's time-out stops the reading
// next, and the stop withdraws the prompt.
void ConsoleWindow::AskPin(std::function<void(QString)> answer)
{
    std::optional<QString> pin =
        m_pinFromStandardInput ? ReadLine(STDIN_FILENO, m_deadline) : ReadHiddenLine(m_deadline);
    if (pin)
        answer(std::move(*pin));
}

// The prompt is over by the time anything else runs.
void ConsoleWindow::CancelPin() {}

void ConsoleWindow::PrintLine(const QString& line)
{
    std::fputs(ToAnsi(line + QLatin1Char('\n')).constData(), stdout);
    std::fflush(stdout);
}
