/*
 * Runs hand-overs inline on the caller's thread, so the inherited WriteLog logs there too.
 */
#include "DirectCardOwner.h"

void DirectCardOwner::RunOnUiThread(const std::function<void()>& call)
{
    call();
}

void DirectCardOwner::BringWindowToFront() {}
