/*
 * Looks at the readers and cards directly, printing the results through ConsoleWindow and
 * returning an exit status. Each command builds its own card object on its own owner and blocks
 * the calling thread until it is done.
 */
#include "ReaderCommands.h"

#include "CardTable.h"
#include "ClassSmartCard.h"
#include "ConsoleWindow.h"
#include "DirectCardOwner.h"
#include "ExitCodes.h"

#include <QDeadlineTimer>
#include <QThread>

namespace {

// Between two looks for a reader that is not there.
constexpr unsigned long ReaderPollPauseMs = 500;

} // namespace

int ListReaders()
{
    DirectCardOwner owner;
    TSmartCard card(owner);
    const QStringList readers = card.GetReaders();
    for (const QString& reader : readers)
        ConsoleWindow::PrintLine(reader);
    return readers.isEmpty() ? ExitCode::Failure : ExitCode::Success;
}

int WaitForCard(int timeoutSeconds)
{
    DirectCardOwner owner;
    TSmartCard card(owner);
    // Widened before multiplying: 3000000 seconds are 3000000000 ms, more than an int holds.
    const QDeadlineTimer deadline = timeoutSeconds > 0
                                        ? QDeadlineTimer(qint64(timeoutSeconds) * 1000)
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    // The time is checked only between rounds, so a pause or card wait already begun can run past
    // the deadline.
    while (!deadline.hasExpired()) {
        // Looked up again each round, so a reader plugged in later is found.
        if (card.FindReader().isEmpty()) {
            QThread::msleep(ReaderPollPauseMs);
            continue;
        }
        // Waits up to about a second for a card itself.
        const QString atr = card.WaitCard();
        if (atr.isEmpty())
            continue;
        const std::optional<CardFlow> flow = FlowForAtr(atr);
        ConsoleWindow::PrintLine(QStringLiteral("atr ") + atr);
        ConsoleWindow::PrintLine(QStringLiteral("flow ") +
                                 (flow ? FlowName(*flow) : QStringLiteral("none")));
        return ExitCode::Success;
    }
    return ExitCode::TimedOut;
}
