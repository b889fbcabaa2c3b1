#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class CardModel;

// The parts of the time from a card's insertion to the transaction page.
struct ReadingTimes
{
    // From the insertion to the first command the card receives: the daemon noticing the
    // card, and the worker's poll seeing it.
    double detectionMs = 0;
    // From the insertion to the status line READING_CARD, the first sign of the reading that
    // the page sees: the detection and the read of the identity file.
    double statusMs = 0;
    // From that first command to the "navigate" line: the card's reads and the service's
    // exchange.
    double readingMs = 0;
};

// Starts quillarine-read with the arguments, inserts the card into the first reader the delay
// after the tool waits for one, and times the reading up to its "navigate" line. Nothing when
// the reading did not open a transaction page; the problem is then in problem.
std::optional<ReadingTimes> TimeOneReading(const QString& tool, const QStringList& arguments,
                                           std::unique_ptr<CardModel> card,
                                           std::chrono::milliseconds insertionDelay,
                                           QString& problem);
