/*
 * Wraps an eventfd counter as a flag: raising adds one, and the descriptor polls as readable until
 * clearing reads the counter back to zero.
 */
#include "WakeSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

WakeSignal::WakeSignal()
    : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (descriptor_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeSignal::~WakeSignal()
{
    close(descriptor_);
}

void WakeSignal::Raise()
{
    const std::uint64_t one = 1;
    // Only a counter overflow can fail here, and a raised signal is raised enough.
    [[maybe_unused]] const auto written = write(descriptor_, &one, sizeof one);
}

void WakeSignal::Clear()
{
    std::uint64_t count = 0;
    // The descriptor is non-blocking, so clearing a signal that was not raised returns at once.
    [[maybe_unused]] const auto read = ::read(descriptor_, &count, sizeof count);
}

bool WakeSignal::WaitFor(std::chrono::milliseconds duration) const
{
    pollfd wake{descriptor_, POLLIN, 0};
    int result;
    do {
        // Polling does not read the counter, so the signal stays raised for later waits; a
        // duration of 0 only checks it.
        result = poll(&wake, 1, static_cast<int>(duration.count()));
    } while (result < 0 && errno == EINTR);
    return result > 0;
}
