#include "WipeWatch.h"

#include <atomic>

namespace {

// The worker wipes while a test may set the watch on its own thread.
std::atomic<WipeWatch> Watch{nullptr};

} // namespace

void SetWipeWatch(WipeWatch watch)
{
    Watch.store(watch);
}

void ShowWiped(const char* buffer, const void* bytes, qsizetype size)
{
    if (const WipeWatch watch = Watch.load())
        watch(buffer, bytes, size);
}
