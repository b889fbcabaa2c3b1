/*
 * Times one card reading by running the tool as a child process and following its output lines
 * while a virtual card is inserted. Two sources supply the moments: the card's exchange callback
 * marks the first command, and the output marks the status and the navigation. The reader must be
 * empty first, and the card goes in after the tool's first "script " line plus the delay.
 */
#include "ReadingTimes.h"

#include "CardPresence.h"
#include "VirtualCard.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LineWaitMs = 30000;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Reads the tool's output until a line starts with the text, showing every line read to the
// observer; false when the tool ends first or stays silent too long.
bool ReadUntil(QProcess& process, const QByteArray& start,
               const std::function<void(const QByteArray&)>& observer = {})
{
    for (;;) {
        // Lines already buffered are used up before waiting, since the wait below returns for new
        // output and would overlook them.
        while (process.canReadLine()) {
            const QByteArray line = process.readLine();
            if (observer)
                observer(line);
            if (line.startsWith(start))
                return true;
        }
        // The limit applies to each silence, not to the whole reading: a tool that keeps printing
        // can take longer than 30 seconds.
        if (!process.waitForReadyRead(LineWaitMs))
            return false;
    }
}

} // namespace

std::optional<ReadingTimes> TimeOneReading(const QString& tool, const QStringList& arguments,
                                           std::unique_ptr<CardModel> model,
                                           std::chrono::milliseconds insertionDelay,
                                           QString& problem)
{
    const std::string reader = VpcdSlot::ReaderName(0);
    if (!WaitForCardAbsent(reader)) {
        problem = QStringLiteral("the first reader is not empty");
        return std::nullopt;
    }

    QProcess process;
    // Without a display the tool's idle time is 0: an idle display would stop its polling.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!ReadUntil(process, "script ")) {
        problem = QStringLiteral("the tool never waited for a card");
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }

    // Declared before the card, so that it outlives the callback that refers to it. Zero means
    // that no command has come yet.
    std::atomic<Clock::rep> firstCommand{0};
    VirtualCard card(std::move(model));
    card.OnExchange([&firstCommand](const Exchange&) {
        Clock::rep none = 0;
        // The exchange succeeds while the value is still zero, so later commands leave the first
        // moment in place.
        firstCommand.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    });
    std::this_thread::sleep_for(insertionDelay);
    // Taken before the insertion, so that the time the insertion itself takes counts as detection.
    const Clock::time_point inserted = Clock::now();
    card.Insert(0);
    std::optional<Clock::time_point> status;
    const bool navigated = ReadUntil(process, "navigate ", [&status](const QByteArray& line) {
        if (!status && line.startsWith("script ") && line.contains("\"READING_CARD\""))
            status = Clock::now();
    });
    const Clock::time_point navigation = Clock::now();
    // The exit code checked below is valid once the process has ended.
    process.waitForFinished(LineWaitMs);
    card.Remove();

    if (!navigated || process.exitCode() != 0 || firstCommand == 0 || !status) {
        problem = QStringLiteral("the reading opened no transaction page (exit status ") +
                  QString::number(process.exitCode()) + QStringLiteral(")");
        return std::nullopt;
    }
    const Clock::time_point command{Clock::duration(firstCommand.load())};
    // With the insertion at 0 ms, the first command at 700, the status at 760 and the navigation
    // at 900, this gives 700, 760 and 200.
    return ReadingTimes{Milliseconds(command - inserted), Milliseconds(*status - inserted),
                        Milliseconds(navigation - command)};
}
