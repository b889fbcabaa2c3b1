#include "PageStatus.h"

QString PageStatusText(PageStatus status)
{
    switch (status) {
    case PageStatus::WaitInsertCard:
        return QStringLiteral("WAIT_INSERT_CARD");
    case PageStatus::TerminalListError:
        return QStringLiteral("TERMINAL_LIST_ERROR");
    case PageStatus::InvalidCard:
        return QStringLiteral("INVALID_CARD");
    case PageStatus::ReadingCard:
        return QStringLiteral("READING_CARD");
    case PageStatus::WaitRemoveCard:
        return QStringLiteral("WAIT_REMOVE_CARD");
    case PageStatus::ErroneousPin:
        return QStringLiteral("ERRONEOUS_PIN");
    }
    return {};
}
