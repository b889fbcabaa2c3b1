#pragma once

#include "ClassSmartCardOwner.h"

#include <atomic>
#include <functional>

// A card worker's stand-in: runs each hand-over at once on the calling thread, counts the
// hand-overs and the window raises, and tells a raise made outside a hand-over apart.
class RecordingOwner : public TSmartCardOwner
{
public:
    void RunOnUiThread(const std::function<void()>& call) override;
    void BringWindowToFront() override;

    int HandOvers() const { return m_handOvers; }
    int RaisesInHandOver() const { return m_raisesInHandOver; }
    int RaisesOutsideHandOver() const { return m_raisesOutside; }

    // Runs before each hand-over's call, on the card's thread.
    void OnHandOver(std::function<void()> listener) { m_listener = std::move(listener); }

private:
    std::atomic<int> m_handOvers{0};
    std::atomic<int> m_raisesInHandOver{0};
    std::atomic<int> m_raisesOutside{0};
    bool m_inHandOver = false;
    std::function<void()> m_listener;
};
