#include "ProgramCommands.h"

#include "PassphraseCommand.h"
#include "ProgramStart.h"
#include "TerminalIdCommand.h"
#include "VersionCommand.h"

#include <cstring>
#include <iomanip>
#include <iostream>

namespace {

// Declared ahead because the table points to it and its body walks the table.
int RunHelpCommand();

struct Command
{
    const char* option;
    int (*run)();
    // The usage's line for it.
    const char* summary;
};

constexpr Command Commands[] = {
    {HashPassphraseOption, RunHashPassphraseCommand,
     "read the exit passphrase from standard input (twice on a\n"
     "terminal) and print the value to set as ExitPassphrase\n"
     "in the ini file's Installation section"},
    {TerminalIdOption, RunTerminalIdCommand,
     "print the terminal id, made where the client would make it\n"
     "at its start"},
    {VersionOption, RunVersionCommand, "print the product's name and version"},
    {"--help", RunHelpCommand, "print this text"},
};

// Where summaries start: two blanks and an option padded to 19. "--hash-passphrase" has 17
// characters and so keeps two blanks after it; an option of 19 or more would touch its summary.
constexpr int SummaryColumn = 21;

// The usage names the commands from the very table that main() dispatches on, so that the two
// cannot disagree.
int RunHelpCommand()
{
    std::cout << "Usage: quillarine [MODE [ENVIRONMENT]]\n"
                 "       quillarine COMMAND\n"
                 "\n"
                 "Shows the Quillarine service's pages and reads the cards they ask for. One\n"
                 "client runs in a session: a later start brings the running one to the front\n"
                 "and ends.\n"
                 "\n"
                 "MODE (default: loyalty):\n"
                 "  loyalty            a window that closes with its close button\n"
                 "  connect            the kiosk: locked full screen, ended only by F12 and the\n"
                 "                     exit passphrase\n"
                 "ENVIRONMENT, the service the start page comes from (default: prod):\n"
                 "  prod               production, with the terminal id in the address\n"
                 "  dev                development\n"
                 "  preprod            pre-production\n"
                 "  demo               demonstration\n"
                 "Both are compared exactly, letter case included: another mode is loyalty, and\n"
                 "another environment is prod. Further arguments are ignored.\n"
                 "\n"
                 "COMMAND, alone on the command line (no display needed, and a running client\n"
                 "is left alone):\n";
    for (const Command& command : Commands) {
        std::cout << "  " << std::left << std::setw(SummaryColumn - 2) << command.option;
        for (const char* line = command.summary; *line != '\0';) {
            const std::size_t length = std::strcspn(line, "\n");
            if (line != command.summary)
                std::cout << std::setw(SummaryColumn) << "";
            std::cout.write(line, static_cast<std::streamsize>(length)) << '\n';
            line += length;
            if (*line == '\n')
                ++line;
        }
    }
    std::cout << "\n"
                 "Its settings lie in the ini file beside the executable (same name, ending in\n"
                 ".ini), in options.ini in the folder above, and in the machine store\n"
                 "/var/lib/quillarine/machine.store (or the file that QUILLARINE_MACHINE_STORE\n"
                 "names); the debug log lies in the folder log beside the executable when there\n"
                 "is one, otherwise beside the executable.\n"
              << std::flush;
    return 0;
}

} // namespace

std::optional<int> RunProgramCommand(int argc, char** argv)
{
    // An option with anything after it is no command: "--help connect" yields nothing here, just
    // as "connect" alone does by matching no entry.
    if (argc != 2)
        return std::nullopt;
    for (const Command& command : Commands) {
        if (std::strcmp(argv[1], command.option) == 0) {
            UseLocaleCodeSet();
            return command.run();
        }
    }
    return std::nullopt;
}
