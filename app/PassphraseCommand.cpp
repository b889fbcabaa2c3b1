/*
 * Turns one line of standard input into a digest on standard output. The prompt and the error text
 * go to standard error, so redirected output holds the digest alone.
 */
#include "PassphraseCommand.h"

#include "CodePage.h"
#include "PassphraseDigest.h"

#include <QString>

#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// Keeps a terminal from showing what is typed while the object lives.
class HiddenInput
{
public:
    HiddenInput()
        : m_hidden(tcgetattr(STDIN_FILENO, &m_saved) == 0)
    {
        if (!m_hidden)
            return;
        termios silent = m_saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // From here m_hidden says whether the destructor has a change to undo; it stays false for
        // a pipe or a file, where tcgetattr fails.
        m_hidden = tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) == 0;
    }
    ~HiddenInput()
    {
        if (m_hidden)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    // Declared before m_hidden, whose initialiser fills it: in the other order its own {} would
    // wipe the settings just saved.
    termios m_saved{};
    bool m_hidden = false;
};

QString ReadPassphrase()
{
    const bool terminal = isatty(STDIN_FILENO) == 1;
    if (terminal)
        std::cerr << "Exit passphrase: " << std::flush;
    std::string line;
    {
        HiddenInput hidden;
        std::getline(std::cin, line);
    }
    if (terminal)
        std::cerr << std::endl;
    // getline leaves the '\r' of a CRLF line, which would otherwise count as part of the
    // passphrase.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return FromAnsi(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
}

} // namespace

int RunHashPassphraseCommand()
{
    const QString digest = PassphraseDigest::Create(ReadPassphrase());
    if (digest.isEmpty()) {
        std::cerr << "The exit passphrase must not be empty." << std::endl;
        return 1;
    }
    std::cout << digest.toStdString() << std::endl;
    return 0;
}
