/*
 * Starts a reading through TQuillarine and runs an event loop until the worker has ended or the
 * deadline passes. The exit status then depends on whether the reading still runs and whether the
 * window saw a transaction page.
 */
#include "ReadingRun.h"

#include "ClassCheckService.h"
#include "ClassQuillarine.h"
#include "ConsoleWindow.h"
#include "ExitCodes.h"
#include "ReadOptions.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// How often the end of the worker is looked for; the worker's hand-overs do not wait for it.
constexpr int EndPollMs = 20;

} // namespace

int RunReading(const ReadOptions& options)
{
    // One deadline for the whole run, the PIN prompts included.
    const QDeadlineTimer runDeadline = options.timeoutSeconds > 0
                                           ? QDeadlineTimer(options.timeoutSeconds * 1000LL)
                                           : QDeadlineTimer(QDeadlineTimer::Forever);
    // Declared before the controller that is given its address, so it is destroyed after it.
    ConsoleWindow window(options.pinFromStandardInput, runDeadline);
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
    // Only the time left is used, so the start of the reading counts against the limit. Without a
    // limit the timer never starts.
    if (!runDeadline.isForever())
        deadline.start(std::chrono::milliseconds(runDeadline.remainingTime()));
    loop.exec();

    // Asks the controller, not which timer ended the loop: a reading that ended just as time ran
    // out still gets its own result.
    if (controller.IsReading()) {
        controller.CancelReading();
        controller.WaitForThread();
        return ExitCode::TimedOut;
    }
    return window.Navigated() ? ExitCode::Success : ExitCode::Failure;
}
