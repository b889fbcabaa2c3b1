/*
 * Records buffer wipes through a hook: the constructor empties the shared list and installs
 * Record, the destructor takes the hook away, and the mutex lets wipes arrive from other threads
 * while a test reads.
 */
#include "WipeRecord.h"

#include "WipeWatch.h"

#include <mutex>

namespace {

std::mutex Lock;
QList<WipeRecord::Wipe> Recorded;

void Record(const char* buffer, const void* bytes, qsizetype size)
{
    const std::lock_guard locker(Lock);
    // The bytes are copied at once, as the buffer may be freed or reused after the call.
    Recorded.append(
        {QString::fromLatin1(buffer), bytes, QByteArray(static_cast<const char*>(bytes), size)});
}

} // namespace

WipeRecord::WipeRecord()
{
    {
        const std::lock_guard locker(Lock);
        Recorded.clear();
    }
    SetWipeWatch(&Record);
}

WipeRecord::~WipeRecord()
{
    SetWipeWatch(nullptr);
}

QList<WipeRecord::Wipe> WipeRecord::Wipes() const
{
    const std::lock_guard locker(Lock);
    return Recorded;
}

QList<WipeRecord::Wipe> WipeRecord::Wipes(const QString& buffer) const
{
    QList<Wipe> wipes = Wipes();
    wipes.removeIf([&](const Wipe& wipe) { return wipe.buffer != buffer; });
    return wipes;
}
