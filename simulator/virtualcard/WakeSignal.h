#pragma once

#include <chrono>

// A flag that one thread raises and another thread waits for, also together with a socket
// (it is a file descriptor that becomes readable when raised). Once raised it stays raised
// until cleared.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void Raise();
    void Clear();

    // True when raised, at once or within the time.
    bool WaitFor(std::chrono::milliseconds duration) const;

    int Descriptor() const { return descriptor_; }

private:
    int descriptor_;
};
