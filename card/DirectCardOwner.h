#pragma once

#include "ClassSmartCardOwner.h"

// The owner of a card used on the UI thread itself, outside a worker (a tool, a benchmark): its
// hand-overs run at once, and there is no window to raise.
class DirectCardOwner : public TSmartCardOwner
{
public:
    void RunOnUiThread(const std::function<void()>& call) override;
    void BringWindowToFront() override;
};
