// quillarine-read: one card reading without a browser, for kiosk technicians and for tests.
#include "CodePage.h"
#include "ConsoleWindow.h"
#include "ExitCodes.h"
#include "ProgramStart.h"
#include "ReadOptions.h"
#include "ReaderCommands.h"
#include "ReadingRun.h"
#include "VersionCommand.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Maps each action to its command, whose result becomes the exit status.
int Run(const ReadOptions& options)
{
    switch (options.action) {
    case ReadOptions::Action::Help:
        std::fputs(ToAnsi(ReadUsage()).constData(), stdout);
        return ExitCode::Success;
    case ReadOptions::Action::Version:
        return RunVersionCommand();
    case ReadOptions::Action::ListReaders:
        return ListReaders();
    case ReadOptions::Action::WaitCard:
        return WaitForCard(options.timeoutSeconds);
    case ReadOptions::Action::Read:
        return RunReading(options);
    }
    // Reached only by a value outside the enumeration, as every action returns above.
    return ExitCode::Usage;
}

} // namespace

int main(int argc, char** argv)
{
    // Built before the application object and destroyed after it, so it spans the whole run.
    const ProgramStart start;
    QCoreApplication application(argc, argv);
    QString error;
    const std::optional<ReadOptions> options = ParseReadOptions(application.arguments(), error);
    if (!options) {
        // Errors and their usage text go to standard error, leaving standard output to results.
        // The converted texts are temporaries that live until the call ends, which keeps their
        // constData pointers valid.
        std::fprintf(stderr, "quillarine-read: %s\n\n%s", ToAnsi(error).constData(),
                     ToAnsi(ReadUsage()).constData());
        return ExitCode::Usage;
    }
    return Run(*options);
}
