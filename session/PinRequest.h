#pragma once

#include "PinText.h"

#include <QString>

#include <condition_variable>
#include <mutex>

// One PIN prompt between the worker that waits for it and the UI thread that shows it. The
// wait ends at the card holder's answer or at the worker's stop, whichever comes first, so
// that a stop never waits behind an open prompt; an answer that comes after the stop is
// dropped.
class PinRequest
{
public:
    // On the UI thread, once the prompt closes: the typed text, empty for Cancel.
    void Answer(QString pin);
    // Ends the wait without a PIN.
    void Withdraw();
    bool Withdrawn() const;
    // On the worker: returns once the prompt is answered or withdrawn, with the typed text
    // moved into the PIN, which stays empty when the prompt was cancelled or withdrawn.
    void Wait(PinText& pin);

private:
    enum class State { Open, Answered, Withdrawn };

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    State m_state = State::Open;
    QString m_typed;
};
