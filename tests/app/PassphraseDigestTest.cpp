/*
 * Checks how a passphrase becomes a stored digest and is verified against it, and how the hash
 * command behaves when it runs inside the test process. The digest tests call Create and Verify
 * directly; the command tests first point the process's standard descriptors at files or at a
 * pseudo-terminal played by Typist, and put them back before judging the result. A WipeRecord has
 * to exist before the code it observes runs, and ZeroedSizes then turns what it saw into byte
 * counts that the tests compare with the passphrase's length.
 */
#include "PassphraseDigest.h"
#include "PassphraseCommand.h"

#include "QtPrinters.h"
#include "TestFolder.h"
#include "WipeRecord.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using PassphraseDigest::Check;

TEST(PassphraseDigest, IsASaltedPbkdf2ValueThatOnlyTheSameTextMatches)
{
    const QString digest = PassphraseDigest::Create("kiosk2026");
    // The fields are the scheme, the iteration count, a 16-byte salt as 32 hex digits and a
    // 32-byte hash as 64.
    EXPECT_TRUE(QRegularExpression("^pbkdf2-sha256\\$600000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$")
                    .match(digest)
                    .hasMatch())
        << digest.toStdString();
    EXPECT_FALSE(digest.contains("kiosk2026"));
    // A fresh salt makes two digests of one text differ, so a passphrase can only be checked with
    // Verify, not by comparing digests.
    EXPECT_NE(PassphraseDigest::Create("kiosk2026"), digest);

    EXPECT_EQ(PassphraseDigest::Verify(digest, "kiosk2026"), Check::Matches);
    for (const char* other : {"Kiosk2026", "kiosk20266", ""})
        EXPECT_EQ(PassphraseDigest::Verify(digest, other), Check::DoesNotMatch) << other;
}

TEST(PassphraseDigest, IsTheStandardPbkdf2HmacSha256)
{
    // The first 32 bytes of the PBKDF2-HMAC-SHA-256 vector of RFC 7914, section 11.
    const QString digest = "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
    EXPECT_EQ(PassphraseDigest::Verify("pbkdf2-sha256$1$73616c74$" + digest, "passwd"),
              Check::Matches);
    // Hex digits are read in either case, in the salt as in the hash.
    EXPECT_EQ(PassphraseDigest::Verify("pbkdf2-sha256$1$73616C74$" + digest.toUpper(), "passwd"),
              Check::Matches);
    // The iteration count comes from the stored text: the same hash under 2 rounds instead of 1 no
    // longer matches.
    EXPECT_EQ(PassphraseDigest::Verify("pbkdf2-sha256$2$73616c74$" + digest, "passwd"),
              Check::DoesNotMatch);
}

TEST(PassphraseDigest, NeverMatchesWithoutAReadableDigest)
{
    // An empty setting is told apart from a damaged one: NotSet here, Unreadable for the list
    // below.
    EXPECT_EQ(PassphraseDigest::Verify("", "anything"), Check::NotSet);
    // A hash of the right length, so that an entry using it as it stands is refused for another of
    // its fields.
    const QString digest64 = QString(64, 'a');
    for (const QString& stored : {
             QString("kiosk2026"), // the passphrase itself, where its digest belongs
             "pbkdf2-sha1$1$73616c74$" + digest64,
             "pbkdf2-sha256$0$73616c74$" + digest64,
             "pbkdf2-sha256$-1$73616c74$" + digest64,
             "pbkdf2-sha256$99999999999$73616c74$" + digest64,
             "pbkdf2-sha256$1$7361zz74$" + digest64,
             "pbkdf2-sha256$1$$" + digest64,
             // Digits of other scripts, which hex decoding would drop: an empty salt.
             QString::fromUtf8("pbkdf2-sha256$1$\u0660\u0661$") + digest64,
             QString::fromUtf8("pbkdf2-sha256$1$\uff17\uff13$") + digest64,
             "pbkdf2-sha256$1$73616c74$" + QString(62, 'a'),
             "pbkdf2-sha256$1$73616c74$" + digest64 + "$",
         })
        EXPECT_EQ(PassphraseDigest::Verify(stored, "kiosk2026"), Check::Unreadable)
            << stored.toStdString();
}

TEST(PassphraseDigest, IsNotMadeForAnEmptyPassphrase)
{
    // Verify reads an empty digest as NotSet, so an empty passphrase cannot become one that
    // matches.
    EXPECT_EQ(PassphraseDigest::Create(""), "");
}

// The sizes of the wipes of one buffer, each checked to hold nothing but zeros.
QList<qsizetype> ZeroedSizes(const WipeRecord& wipes, const QString& buffer)
{
    QList<qsizetype> sizes;
    for (const WipeRecord::Wipe& wipe : wipes.Wipes(buffer)) {
        // An EXPECT rather than an ASSERT: a wipe that left something is reported and the
        // remaining sizes are still collected.
        EXPECT_TRUE(wipe.Zeroed()) << buffer.toStdString();
        sizes.append(wipe.bytes.size());
    }
    return sizes;
}

TEST(PassphraseDigest, WipesTheUtf8CopyOfWhatItDerivesFrom)
{
    const QString digest = "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc";
    const WipeRecord wipes;
    EXPECT_EQ(PassphraseDigest::Verify("pbkdf2-sha256$1$73616c74$" + digest, "passwd"),
              Check::Matches);
    EXPECT_EQ(PassphraseDigest::Verify("pbkdf2-sha256$1$73616c74$" + digest, "\u00e9t\u00e9"),
              Check::DoesNotMatch);
    // "passwd" is 6 bytes; the second text has 3 characters but 5 bytes, since its two accented
    // letters take 2 each in UTF-8. The copy is wiped whether or not the passphrase matched.
    EXPECT_EQ(ZeroedSizes(wipes, "passphrase UTF-8"), (QList<qsizetype>{6, 5}));
}

// Runs the command in this process with the text as its standard input; gives what it printed.
QByteArray HashPassphrase(const QByteArray& input, int& exitCode)
{
    const TestFolder folder;
    folder.Write("in", input);
    const QString in = folder.Path("in");
    const QString out = folder.Path("out");
    // Text still buffered from the test's own output would otherwise land in the file once the
    // descriptor is switched.
    std::fflush(stdout);
    const int savedIn = dup(STDIN_FILENO);
    const int savedOut = dup(STDOUT_FILENO);
    const int inFile = open(QFile::encodeName(in).constData(), O_RDONLY);
    const int outFile = open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT, 0600);
    dup2(inFile, STDIN_FILENO);
    dup2(outFile, STDOUT_FILENO);
    exitCode = RunHashPassphraseCommand();
    // What the command left in the buffer must reach the file before standard output is given
    // back, or the digest would go to the test's output.
    std::fflush(stdout);
    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    // Descriptors 0 and 1 are the originals again by now; these four are only the extra handles.
    for (const int descriptor : {savedIn, savedOut, inFile, outFile})
        close(descriptor);
    return folder.Read("out");
}

TEST(PassphraseCommand, WipesEveryCopyOfThePassphraseItRead)
{
    const struct
    {
        const char* what;
        QByteArray passphrase;
        bool roomGrows;
    } cases[] = {
        {"a short line", "kiosk2026", false},
        // Each room that the line leaves behind as it grows is wiped too.
        {"a line longer than its first room", QByteArray(600, 'k'), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        int exitCode = -1;
        QByteArray printed;
        QList<qsizetype> line, text, utf8;
        {
            // The record ends with this block, before the Verify below makes a UTF-8 copy and a
            // wipe of its own.
            const WipeRecord wipes;
            printed = HashPassphrase(test.passphrase + "\r\n", exitCode);
            line = ZeroedSizes(wipes, "passphrase line");
            text = ZeroedSizes(wipes, "passphrase text");
            utf8 = ZeroedSizes(wipes, "passphrase UTF-8");
        }
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(PassphraseDigest::Verify(QString::fromLatin1(printed).trimmed(),
                                           QString::fromLatin1(test.passphrase)),
                  Check::Matches);
        ASSERT_FALSE(line.isEmpty());
        // The last wipe covers the passphrase without its CR and LF: 9 bytes for "kiosk2026",
        // although 11 were sent.
        EXPECT_EQ(line.last(), test.passphrase.size());
        EXPECT_EQ(line.size() > 1, test.roomGrows) << line.size();
        // A QString holds two bytes for each of these characters, so 9 characters give one wipe of
        // 18 bytes and 600 give one of 1200.
        EXPECT_EQ(text, QList<qsizetype>{test.passphrase.size() * 2});
        EXPECT_EQ(utf8, QList<qsizetype>{test.passphrase.size()});
    }
}

// A typist at a terminal: this process's standard input is the far end of a pseudo-terminal,
// its standard error a pipe, and a thread types each line once the command has asked for it
// and turned the echo off (the command flushes what was typed before).
class Typist
{
public:
    explicit Typist(QList<QByteArray> lines)
        : m_lines(std::move(lines))
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(m_master, 0);
        EXPECT_EQ(grantpt(m_master), 0);
        EXPECT_EQ(unlockpt(m_master), 0);
        // The far end can be opened only after grantpt and unlockpt.
        const int terminal = open(ptsname(m_master), O_RDWR | O_NOCTTY);
        int prompts[2] = {-1, -1};
        EXPECT_EQ(pipe(prompts), 0);
        m_promptsIn = prompts[0];
        m_savedIn = dup(STDIN_FILENO);
        m_savedError = dup(STDERR_FILENO);
        dup2(terminal, STDIN_FILENO);
        dup2(prompts[1], STDERR_FILENO);
        close(terminal);
        // Standard error is now the pipe's only write end, so giving it back in Said is enough for
        // the reader to see the end.
        close(prompts[1]);
        // Started last, because the thread uses m_master and m_promptsIn at once.
        m_thread = std::thread([this] { Type(); });
    }
    ~Typist()
    {
        // The thread must have ended before the descriptors it reads and writes are closed.
        Said();
        dup2(m_savedIn, STDIN_FILENO);
        for (const int descriptor : {m_savedIn, m_savedError, m_promptsIn, m_master})
            close(descriptor);
    }
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

    // All the command wrote on its standard error, once it has ended: giving the standard error
    // back closes the pipe, which ends the thread's wait for a prompt that does not come.
    QByteArray Said()
    {
        // A second call, such as the destructor's after the test's own, finds the thread joined
        // and just returns the same text.
        if (m_thread.joinable()) {
            std::cerr.flush();
            dup2(m_savedError, STDERR_FILENO);
            // m_said has no lock: the thread alone touches it until this join.
            m_thread.join();
        }
        return m_said;
    }

private:
    void Type()
    {
        for (const QByteArray& line : m_lines) {
            // One prompt more than those read so far: the first line waits for a count of 1, the
            // second for 2.
            const qsizetype asked = Prompts(m_said) + 1;
            while (Prompts(m_said) < asked)
                if (!ReadPrompts())
                    return;
            while (EchoOn())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const QByteArray typed = line + "\n";
            ASSERT_EQ(write(m_master, typed.constData(), static_cast<size_t>(typed.size())),
                      typed.size());
        }
        // After the last line the thread keeps reading until the pipe closes, so a refusal printed
        // after the final prompt is caught as well.
        while (ReadPrompts()) {
        }
    }

public:
    static qsizetype Prompts(const QByteArray& said)
    {
        // Counting over all the text so far also finds a prompt that arrived split between two
        // reads.
        return said.count("passphrase: ") + said.count("again: ");
    }

private:
    bool ReadPrompts()
    {
        // Ten seconds of silence count as the end, so a prompt that does not come cannot hang the
        // test.
        pollfd wait{m_promptsIn, POLLIN, 0};
        if (poll(&wait, 1, 10000) != 1)
            return false;
        char text[256];
        const ssize_t got = read(m_promptsIn, text, sizeof text);
        if (got <= 0)
            return false;
        m_said.append(text, got);
        return true;
    }
    bool EchoOn() const
    {
        // The terminal's modes are read through the master end, so the thread sees the echo change
        // that the command makes on its standard input.
        termios modes{};
        return tcgetattr(m_master, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
    }

    QList<QByteArray> m_lines;
    int m_master = -1;
    int m_promptsIn = -1;
    int m_savedIn = -1;
    int m_savedError = -1;
    QByteArray m_said;
    std::thread m_thread;
};

TEST(PassphraseCommand, OnATerminalAsksTwiceAndRefusesTwoThatDiffer)
{
    const struct
    {
        const char* what;
        QList<QByteArray> typed;
        int exitCode;
        int prompts;
        const char* refusal;
    } cases[] = {
        {"the same twice", {"kiosk2026", "kiosk2026"}, 0, 2, ""},
        {"two that differ", {"kiosk2026", "kiosk2062"}, 1, 2, "The two passphrases differ"},
        {"an empty one, asked once", {""}, 1, 1, "must not be empty"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const TestFolder folder;
        const QString out = folder.Path("out");
        std::fflush(stdout);
        const int savedOut = dup(STDOUT_FILENO);
        const int outFile = open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT, 0600);
        dup2(outFile, STDOUT_FILENO);
        int exitCode = -1;
        QByteArray said;
        QList<qsizetype> text;
        {
            const WipeRecord wipes;
            {
                // The inner block puts standard input and error back before the wipes are
                // examined, while the record still covers all that the command did.
                Typist typist(test.typed);
                exitCode = RunHashPassphraseCommand();
                said = typist.Said();
            }
            text = ZeroedSizes(wipes, "passphrase text");
        }
        std::fflush(stdout);
        dup2(savedOut, STDOUT_FILENO);
        close(savedOut);
        close(outFile);
        const QByteArray printed = folder.Read("out");

        EXPECT_EQ(exitCode, test.exitCode);
        EXPECT_EQ(Typist::Prompts(said), test.prompts) << said.toStdString();
        // The successful case has an empty refusal, which any text contains, so this line tests
        // only the refused ones.
        EXPECT_TRUE(said.contains(test.refusal)) << said.toStdString();
        if (test.exitCode == 0)
            EXPECT_EQ(PassphraseDigest::Verify(QString::fromLatin1(printed).trimmed(),
                                               QString::fromLatin1(test.typed.first())),
                      Check::Matches);
        else
            EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
        // Each passphrase read is wiped, the second as well as the first.
        QList<qsizetype> expected;
        // Two typed lines of 9 characters give {18, 18}, also when they differ; the empty line
        // adds no entry, so that case expects no wipe at all.
        for (const QByteArray& line : test.typed)
            if (!line.isEmpty())
                expected.append(line.size() * 2);
        EXPECT_EQ(text, expected);
    }
}

} // namespace
