#pragma once

#include "Bytes.h"

#include <chrono>

// What a card does with one command: normally it answers; a card may also take its time
// first, or be pulled out of the reader instead of answering.
struct CardReply
{
    Bytes response;
    std::chrono::milliseconds delay{0};
    bool pulled = false;

    // Implicit, so that a model simply returns its response bytes.
    CardReply(Bytes answer = {})
        : response(std::move(answer))
    {}

    static CardReply Pulled();
};

// The behaviour of one kind of smart card, as seen through the reader.
// A model is driven from one thread at a time (the thread that serves its reader).
class CardModel
{
public:
    CardModel() = default;
    CardModel(const CardModel&) = delete;
    CardModel& operator=(const CardModel&) = delete;
    virtual ~CardModel() = default;

    virtual Bytes Atr() const = 0;

    // The card's reply to one command APDU.
    virtual CardReply Respond(const Bytes& command) = 0;

    // The reader powered the card off, on, or reset it: everything the card keeps only
    // while powered is lost (selections, a verified PIN, a pending response).
    virtual void Reset() = 0;
};
