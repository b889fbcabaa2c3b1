#pragma once

#include <PCSC/winscard.h>

#include <utility>

// Why a card operation ended as it did.
enum class CardOutcome {
    Done,
    // No PC/SC daemon answers.
    NoDaemon,
    // No reader is listed, or the one in use went away.
    NoReader,
    // No card is in the reader, or it was removed or lost before the operation's end.
    CardGone,
    // The card answered, but not as the operation needs: it refused a command (a wrong PIN,
    // a file it does not have) or holds no payment application of the kept form. An entry
    // that no command is sent for (a PIN of other than 4 to 12 digits, an empty challenge)
    // is refused too.
    Refused,
    // Another PC/SC failure, which its code names.
    Failed,
};

// How a card operation ended, with the PC/SC code behind a failure: SCARD_S_SUCCESS for a
// refusal and for a card that no call reported missing.
struct CardResult
{
    CardOutcome outcome = CardOutcome::Done;
    LONG code = SCARD_S_SUCCESS;

    bool Done() const { return outcome == CardOutcome::Done; }
    // The card was reached and answered every command; a refusal is an answer.
    bool Answered() const { return Done() || outcome == CardOutcome::Refused; }
};

// The result of a PC/SC call: Done for SCARD_S_SUCCESS, else the failure its code names.
CardResult ResultOf(LONG code);

// A card operation's result with the value that its success gives (the reader name, the ATR
// text); the value is empty after a failure.
template <typename Value>
struct CardValue : CardResult
{
    // Implicit both, so that an operation returns its failure or its value as it stands.
    CardValue(CardResult failure)
        : CardResult(failure)
    {}
    CardValue(Value found)
        : value(std::move(found))
    {}

    Value value{};
};
