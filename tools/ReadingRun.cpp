#include "ReadingRun.h"

#include "ClassCheckService.h"
#include "ClassQuillarine.h"
#include "ConsoleWindow.h"
#include "ExitCodes.h"
#include "ReadOptions.h"

#include <QEventLoop>
#include <QTimer>

namespace {

// How often the end of the worker is looked for; the worker's hand-overs do not wait for it.
constexpr int EndPollMs = 20;

} // namespace

int RunReading(const ReadOptions& options)
{
    ConsoleWindow window(options.pinFromStandardInput);
    TQuillarine controller;
    controller.SetMainWindow(&window);
    CheckService();
    controller.ReadEid(options.page, options.postProcess, options.service, options.function,
                       options.navigator, QString(), options.cookie);

    QEventLoop loop;
    QTimer endPoll;
    QObject::connect(&endPoll, &QTimer::timeout, &loop, [&] {
        if (!controller.IsReading())
            loop.quit();
    });
    endPoll.start(EndPollMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (options.timeoutSeconds > 0)
        deadline.start(options.timeoutSeconds * 1000);
    loop.exec();

    if (controller.IsReading()) {
        controller.CancelReading();
        controller.WaitForThread(false);
        return ExitCode::TimedOut;
    }
    return window.Navigated() ? ExitCode::Success : ExitCode::Failure;
}
