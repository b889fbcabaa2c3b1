#include "ReaderCommands.h"

#include "CardLog.h"
#include "CardTable.h"
#include "ClassSmartCard.h"
#include "CodePage.h"
#include "ConsoleWindow.h"
#include "DirectCardOwner.h"
#include "ExitCodes.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>

namespace {

// Between two looks for a reader that is not there.
constexpr unsigned long ReaderPollPauseMs = 500;

// Why a listing holds no reader, in the technician's words.
QString EmptyListingReason(const ReaderListing& listing)
{
    switch (listing.outcome) {
    case CardOutcome::NoDaemon:
        return QStringLiteral("no PC/SC daemon answers");
    case CardOutcome::NoReader:
    case CardOutcome::Done:
        return QStringLiteral("no reader");
    case CardOutcome::CardGone:
    case CardOutcome::Refused:
    case CardOutcome::Failed:
        break;
    }
    return QStringLiteral("the PC/SC daemon did not list its readers: 0x") +
           ResultCode(listing.code);
}

} // namespace

int ListReaders()
{
    DirectCardOwner owner;
    TSmartCard card(owner);
    const ReaderListing listing = card.ListReaders();
    for (const QString& reader : listing.value)
        ConsoleWindow::PrintLine(reader);
    if (!listing.value.isEmpty())
        return ExitCode::Success;
    std::fprintf(stderr, "quillarine-read: %s\n", ToAnsi(EmptyListingReason(listing)).constData());
    return ExitCode::Failure;
}

int WaitForCard(int timeoutSeconds)
{
    DirectCardOwner owner;
    TSmartCard card(owner);
    const QDeadlineTimer deadline = timeoutSeconds > 0
                                        ? QDeadlineTimer(qint64(timeoutSeconds) * 1000)
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    while (!deadline.hasExpired()) {
        if (!card.FindReader().Done()) {
            QThread::msleep(ReaderPollPauseMs);
            continue;
        }
        // Waits up to about a second for a card itself.
        const CardValue<QString> waited = card.WaitCard();
        if (!waited.Done())
            continue;
        const QString& atr = waited.value;
        const std::optional<CardFlow> flow = FlowForAtr(atr);
        ConsoleWindow::PrintLine(QStringLiteral("atr ") + atr);
        ConsoleWindow::PrintLine(QStringLiteral("flow ") +
                                 (flow ? FlowName(*flow) : QStringLiteral("none")));
        return ExitCode::Success;
    }
    return ExitCode::TimedOut;
}
