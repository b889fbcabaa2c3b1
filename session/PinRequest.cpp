/*
 * Passes one PIN between two threads under a lock: the first of Answer and Withdraw to find the
 * request open fixes its state, and Wait sleeps until then.
 */
#include "PinRequest.h"

void PinRequest::Answer(QString pin)
{
    {
        std::lock_guard locker(m_lock);
        if (m_state != State::Open) {
            WipeText(pin, "PinRequest");
            return;
        }
        m_typed = std::move(pin);
        m_state = State::Answered;
    }
    m_changed.notify_all();
}

void PinRequest::Withdraw()
{
    {
        std::lock_guard locker(m_lock);
        if (m_state == State::Open)
            m_state = State::Withdrawn;
        WipeText(m_typed, "PinRequest");
    }
    m_changed.notify_all();
}

bool PinRequest::Withdrawn() const
{
    std::lock_guard locker(m_lock);
    return m_state == State::Withdrawn;
}

void PinRequest::Wait(PinText& pin)
{
    std::unique_lock locker(m_lock);
    // The state is checked before the first sleep, so an answer given earlier is not missed.
    m_changed.wait(locker, [this] { return m_state != State::Open; });
    if (m_state == State::Answered)
        pin.Set(std::move(m_typed));
    WipeText(m_typed, "PinRequest");
}
