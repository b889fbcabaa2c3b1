// quillarine-virtual-card as a user runs it: its help, its refusals, and a card that it puts
// into slot 1 of the vpcd driver and takes out on SIGTERM or after its time.
#include "CardData.h"
#include "CardModelTypes.h"
#include "CardPresence.h"
#include "PcscConnection.h"
#include "VirtualCard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Not slot 0, which VirtualCardReaderTest.cpp uses, so the two sets of tests do not meet in one
// reader.
constexpr int Slot = 1;
const std::string Reader = VpcdSlot::ReaderName(Slot);

// The program running with the arguments given, its output going to a file.
class Program
{
public:
    explicit Program(std::vector<std::string> arguments)
    {
        // The program's path becomes argv[0], which is also the file that posix_spawn runs; it
        // does not search PATH.
        arguments.insert(arguments.begin(), QUILLARINE_VIRTUAL_CARD_PROGRAM);
        std::vector<char*> argv;
        // Taken by reference, so that the pointers lead into the strings of the vector, which must
        // not change again before the spawn.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in this order: stdout is opened on the file, then stderr becomes a copy
        // of it. Sharing one open file, the two streams append to each other instead of
        // overwriting.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Ends and reaps a program that is still running, for example after a failed assertion. Once
    // Wait has returned, pid_ is -1 and only the file is left to remove.
    ~Program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove(output_);
    }

    void Signal(int signal) { kill(pid_, signal); }

    // The exit status, or -1 for a program that did not exit normally.
    int Wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        // The process is reaped, and the system may give its number to another one, so the
        // destructor must not signal it any more.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Holds stdout and stderr together. It is complete only after Wait, as a running program may
    // still write.
    std::string Output() const
    {
        const Bytes output = CardData::ReadFile(output_);
        return std::string(output.begin(), output.end());
    }

private:
    // The name depends on the test process alone, so two Program objects alive at the same time
    // would write to the same file. The tests here keep one at a time.
    const std::filesystem::path output_ =
        std::filesystem::temp_directory_path() /
        ("quillarine-virtual-card-" + std::to_string(getpid()) + ".out");
    pid_t pid_ = -1;
};

// A file in the temporary directory, with the process number in its name, that exists from
// construction, even when empty, until the object goes.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::string& name, const std::string& content = "")
        : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid())))
    {
        // The unnamed stream is closed at the end of this statement, so the content is in the file
        // before a program is started on it.
        std::ofstream(path_) << content;
    }
    ~TemporaryFile() { std::filesystem::remove(path_); }

    std::string Path() const { return path_.string(); }

    std::string Content() const
    {
        const Bytes content = CardData::ReadFile(path_);
        return std::string(content.begin(), content.end());
    }

private:
    std::filesystem::path path_;
};

TEST(ProgramTest, HelpDescribesEveryOption)
{
    Program program({"--help"});
    ASSERT_EQ(program.Wait(), 0);
    const std::string help = program.Output();
    for (const char* option : {"--model", "--slot", "--data", "--pki", "--pin", "--atr", "--aid",
                               "--script", "--log", "--remove-after", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* model : {"identity", "extended", "payment", "script"})
        EXPECT_NE(help.find(model), std::string::npos) << model;
    // Each registered model's line, whatever lines the help spreads it over.
    std::string words;
    for (const char c : help) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    for (const CardModelType& type : CardModelTypes::All()) {
        const std::string line = std::string(type.name) + " (";
        const std::size_t at = words.find(line);
        ASSERT_NE(at, std::string::npos) << type.name;
        EXPECT_NE(words.find(std::string(type.description) + ")", at), std::string::npos)
            << type.description;
    }
}

TEST(ProgramTest, RefusesWhatItCannotDo)
{
    // Status 2 goes with a command line that is refused as such, status 1 with a file that cannot
    // be read or a PIN with something other than digits in it.
    const struct
    {
        // The empty list shows the default model: without --model, the complaint is about the
        // identity card.
        std::vector<std::string> arguments;
        int status;
        // A part of the expected output, not the whole of it.
        const char* message;
    } cases[] = {
        {{"--model", "ticket"}, 2, "unknown card model \"ticket\""},
        {{"--model", "extended", "--slot", "12"}, 2, "--slot takes a number from 0 to 9"},
        {{"--model", "payment", "--aid", "A0 00"}, 2, "--aid takes 5 to 16 bytes"},
        {{"--model", "payment", "--atr", "3B 6"}, 2, "--atr takes 2 to 33 bytes"},
        {{}, 2, "the identity card needs --pki"},
        {{"--model", "script", "--atr", "3B00"}, 2, "needs --script and --atr"},
        {{"--model", "payment", "--remove-after"}, 2, "--remove-after needs a value"},
        {{"--model", "payment", "--colour"}, 2, "unknown option --colour"},
        {{"--model", "payment", "--data", "/nonexistent"},
         1,
         "cannot read /nonexistent/payment-record.bin"},
        {{"--pki", "/nonexistent"}, 1, "cannot read /nonexistent/card-auth.der"},
        {{"--pki", QUILLARINE_PKI_DIR, "--pin", "12a4"}, 1, "decimal digits only"},
    };
    for (const auto& c : cases) {
        // Lives for one round of the loop, so its output file is removed before the next program
        // writes to the same path.
        Program program(c.arguments);
        EXPECT_EQ(program.Wait(), c.status) << c.message;
        EXPECT_NE(program.Output().find(c.message), std::string::npos) << program.Output();
    }
}

TEST(ProgramTest, PutsTheCardInItsSlotUntilSigterm)
{
    const std::string atr = "3B6A00008065A20131013D72D641";
    // Both files are declared before the program. Objects are destroyed in reverse order, so the
    // program is gone before its files are removed.
    const TemporaryFile log("virtual-card-log");
    // The rule covers only a SELECT with a 13-byte name (0D). The one with a 12-byte name (0C)
    // does not match it and is left to the extended card, which answers 90 00.
    const TemporaryFile script("virtual-card-script", "# application B is missing\n"
                                                      "00 A4 04 0C 0D ... -> answer 6A 82\n");
    // A card still reported from an earlier run would satisfy the wait for presence below.
    ASSERT_TRUE(WaitForCardAbsent(Reader));
    Program program({"--model", "extended", "--slot", std::to_string(Slot), "--atr", atr,
                     "--script", script.Path(), "--log", log.Path()});
    ASSERT_EQ(WaitForCardPresent(Reader), Hex(atr));
    {
        // The inner scope closes this connection before the program is told to stop.
        PcscConnection connection(Reader);
        EXPECT_EQ(connection.Transmit(Hex("00 A4 04 0C 0C A0 00 00 02 43 00 13 00 00 00 01 01")),
                  Hex("90 00"));
        EXPECT_EQ(connection.Transmit(Hex("00 A4 04 0C 0D A0 00 00 02 43 00 13 00 00 00 01 01 09")),
                  Hex("6A 82"));
    }
    program.Signal(SIGTERM);
    // A program killed by the signal would give -1 here; 0 means that it caught SIGTERM and ended
    // normally.
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_TRUE(WaitForCardAbsent(Reader));
    // Compared as a whole, so an extra line on either stream fails the test too.
    EXPECT_EQ(program.Output(), "Card " + atr + " inserted into \"" + Reader +
                                    "\"\nCard removed from \"" + Reader + "\"\n");
    // One line for each exchange in the order sent, with the scripted answer logged like the
    // card's own.
    EXPECT_EQ(log.Content(), "> 00 A4 04 0C 0C A0 00 00 02 43 00 13 00 00 00 01 01 < 90 00\n"
                             "> 00 A4 04 0C 0D A0 00 00 02 43 00 13 00 00 00 01 01 09 < 6A 82\n");
}

TEST(ProgramTest, RemovesTheCardAfterItsTime)
{
    ASSERT_TRUE(WaitForCardAbsent(Reader));
    // The two seconds have to be long enough for the daemon to notice the card, or the wait for
    // its ATR would miss it.
    Program program({"--model", "identity", "--pki", QUILLARINE_PKI_DIR, "--slot",
                     std::to_string(Slot), "--remove-after", "2"});
    EXPECT_EQ(WaitForCardPresent(Reader), Hex("3B9813400AA503010101AD1311"));
    // No signal is sent: this returns because the program ends by itself.
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_TRUE(WaitForCardAbsent(Reader));
}

} // namespace
