#include "PassphraseCommand.h"

#include "CodePage.h"
#include "PassphraseDigest.h"
#include "SecretWipe.h"

#include <QString>

#include <cerrno>
#include <iostream>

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

// Plain reads into room of our own, grown by hand: a stream's buffer or a reallocation would
// leave copies of the passphrase that nobody wipes.
QByteArray ReadLine()
{
    QByteArray line;
    line.reserve(256);
    for (;;) {
        char byte = 0;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == '\n')
            break;
        if (line.size() == line.capacity()) {
            QByteArray larger;
            larger.reserve(line.capacity() * 2);
            larger.append(line);
            WipeBytes(line, "passphrase line");
            line = std::move(larger);
        }
        line.append(byte);
        byte = 0;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QString ReadPassphrase(bool terminal, const char* prompt)
{
    if (terminal)
        std::cerr << prompt << std::flush;
    QByteArray line;
    {
        HiddenInput hidden;
        line = ReadLine();
    }
    if (terminal)
        std::cerr << std::endl;
    QString passphrase = FromAnsi(line);
    WipeBytes(line, "passphrase line");
    return passphrase;
}

} // namespace

int RunHashPassphraseCommand()
{
    // What is typed unseen is asked for twice, so that a slip of the finger never becomes the
    // passphrase; a line piped in is taken as it is.
    const bool terminal = isatty(STDIN_FILENO) == 1;
    QString passphrase = ReadPassphrase(terminal, "Exit passphrase: ");
    const bool empty = passphrase.isEmpty();
    if (terminal && !empty) {
        QString again = ReadPassphrase(terminal, "The same passphrase again: ");
        const bool same = again == passphrase;
        WipeText(again, "passphrase text");
        if (!same) {
            WipeText(passphrase, "passphrase text");
            std::cerr << "The two passphrases differ: no digest was made." << std::endl;
            return 1;
        }
    }
    const QString digest = PassphraseDigest::Create(passphrase);
    WipeText(passphrase, "passphrase text");
    if (empty) {
        std::cerr << "The exit passphrase must not be empty." << std::endl;
        return 1;
    }
    if (digest.isEmpty()) {
        std::cerr << "The exit passphrase's digest could not be made." << std::endl;
        return 1;
    }
    std::cout << digest.toStdString() << std::endl;
    return 0;
}
