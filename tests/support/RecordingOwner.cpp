/*
 * Runs each hand-over in place, with a flag up meanwhile that sorts the window raises.
 */
#include "RecordingOwner.h"

void RecordingOwner::RunOnUiThread(const std::function<void()>& call)
{
    ++m_handOvers;
    if (m_listener)
        m_listener();
    m_inHandOver = true;
    call();
    m_inHandOver = false;
}

void RecordingOwner::BringWindowToFront()
{
    ++(m_inHandOver ? m_raisesInHandOver : m_raisesOutside);
}
