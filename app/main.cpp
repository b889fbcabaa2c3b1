#include "FormQuillarine.h"
#include "PassphraseCommand.h"
#include "ProgramStart.h"
#include "SingleInstanceChannel.h"
#include "SingleInstanceLock.h"
#include "TerminalIdCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <cstring>

namespace {

// A later start shows nothing: it hands the running client the restore message and ends.
int RestoreRunningInstance(const QString& runtimeFolder, int& argc, char** argv)
{
    QCoreApplication application(argc, argv);
    SingleInstanceChannel(runtimeFolder).Send(TfoQuillarine::RestoreMessage);
    return 0;
}

int RunFirstInstance(const QString& runtimeFolder, int& argc, char** argv)
{
    const ProgramStart start;
    QApplication application(argc, argv);
    // The window class (WM_CLASS) by which the running client's window is known.
    QCoreApplication::setApplicationName(QStringLiteral("TfoQuillarine"));

    SingleInstanceChannel channel(runtimeFolder);
    channel.Listen();
    TfoQuillarine window(QCoreApplication::arguments());
    QObject::connect(&channel, &SingleInstanceChannel::MessageReceived, &window,
                     &TfoQuillarine::HandleRestoreMessage);
    // Shown from inside the message loop, so that a start-up step can end the program.
    QTimer::singleShot(0, &window, [&window] { window.show(); });
    return application.exec();
}

// Commands that print something and end, without a display, before the single-instance guard
// (so that a technician can run them beside a running client) and without the program's
// start, of which they need only the locale.
struct Command
{
    const char* option;
    int (*run)();
};

constexpr Command Commands[] = {
    {HashPassphraseOption, RunHashPassphraseCommand},
    {TerminalIdOption, RunTerminalIdCommand},
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2) {
        for (const Command& command : Commands) {
            if (std::strcmp(argv[1], command.option) == 0) {
                UseLocaleCodeSet();
                return command.run();
            }
        }
    }
    const QString runtimeFolder = SingleInstanceLock::RuntimeFolder();
    SingleInstanceLock lock(runtimeFolder);
    if (!lock.Claim())
        return RestoreRunningInstance(runtimeFolder, argc, argv);
    return RunFirstInstance(runtimeFolder, argc, argv);
}
