#pragma once

#include <QString>

// The codes the page's status function receives, the whole set. The page learns of the
// reading's progress only through them, so their texts never change.
enum class PageStatus {
    // A reader was found and the worker waits for a card.
    WaitInsertCard,
    // No reader was found; the next cycle looks again.
    TerminalListError,
    // The card is not one the client takes, or its first file could not be read.
    InvalidCard,
    // The card's first file was read and the service is being contacted.
    ReadingCard,
    // The service asked for the card to be taken out; the worker waits until it is.
    WaitRemoveCard,
    // The card refused the PIN.
    ErroneousPin,
};

// The code as the page receives it, e.g. "WAIT_INSERT_CARD".
QString PageStatusText(PageStatus status);
