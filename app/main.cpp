#include "BrowserStartLog.h"
#include "DeveloperTools.h"
#include "FormQuillarine.h"
#include "ProgramCommands.h"
#include "ProgramStart.h"
#include "SingleInstanceChannel.h"
#include "SingleInstanceLock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <optional>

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
    DropRemoteDebugging(argc, argv);
    QuietBrowserStartLog();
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

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> exitCode = RunProgramCommand(argc, argv))
        return *exitCode;
    const QString runtimeFolder = SingleInstanceLock::RuntimeFolder();
    SingleInstanceLock lock(runtimeFolder);
    if (!lock.Claim())
        return RestoreRunningInstance(runtimeFolder, argc, argv);
    return RunFirstInstance(runtimeFolder, argc, argv);
}
