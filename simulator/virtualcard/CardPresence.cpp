/*
 * Waits until the PC/SC daemon reports a wanted reader state. Both public functions hand a
 * predicate to WaitForState, which holds the PC/SC context, remembers the last reported state and
 * connects again after an error until the deadline passes.
 */
#include "CardPresence.h"

#include <PCSC/winscard.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds RetryPause{100};
// Limits one blocking call, so that the loop comes back to check the deadline at least this often.
constexpr std::chrono::milliseconds LongestWait{500};

// Asks the daemon about the reader until `done` accepts a reported state or the time is up;
// gives the last reported state, if any was accepted.
std::optional<SCARD_READERSTATE>
WaitForState(const std::string& reader, std::chrono::milliseconds timeout,
             const std::function<bool(const SCARD_READERSTATE&)>& done)
{
    const auto deadline = Clock::now() + timeout;
    SCARDCONTEXT context = 0;
    bool haveContext = false;
    SCARD_READERSTATE state{};
    state.szReader = reader.c_str();
    // Unaware makes the first call report the current state at once, so a card that is already in
    // the reader is noticed without any change.
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    std::optional<SCARD_READERSTATE> result;
    while (!result && Clock::now() < deadline) {
        if (!haveContext) {
            haveContext = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) ==
                          SCARD_S_SUCCESS;
            if (!haveContext) {
                std::this_thread::sleep_for(RetryPause);
                continue;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The deadline may pass after the loop's check; a negative count would turn into a huge
        // DWORD, hence the lower bound of 0.
        const auto wait = std::clamp(left, std::chrono::milliseconds(0), LongestWait);
        const LONG rv = SCardGetStatusChange(context, static_cast<DWORD>(wait.count()), &state, 1);
        if (rv == SCARD_S_SUCCESS) {
            if (done(state))
                result = state;
            // Handing the reported state back makes the next call wait for a difference from it.
            // The changed flag belongs to the report, not to the state, so it is removed.
            state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
        } else if (rv != SCARD_E_TIMEOUT) {
            // The reader is not known yet, or the daemon went away: start afresh.
            SCardReleaseContext(context);
            haveContext = false;
            // The remembered state may be outdated after reconnecting, so the next call must
            // report afresh.
            state.dwCurrentState = SCARD_STATE_UNAWARE;
            std::this_thread::sleep_for(RetryPause);
        }
    }
    if (haveContext)
        SCardReleaseContext(context);
    return result;
}

} // namespace

std::optional<Bytes> WaitForCardPresent(const std::string& reader,
                                        std::chrono::milliseconds timeout)
{
    const auto state = WaitForState(reader, timeout, [](const SCARD_READERSTATE& reported) {
        // The ATR is what the caller gets, so a present card whose ATR is still empty keeps the
        // wait going.
        return (reported.dwEventState & SCARD_STATE_PRESENT) && reported.cbAtr > 0;
    });
    if (!state)
        return std::nullopt;
    return Bytes(state->rgbAtr, state->rgbAtr + state->cbAtr);
}

bool WaitForCardAbsent(const std::string& reader, std::chrono::milliseconds timeout)
{
    return WaitForState(reader, timeout,
                        [](const SCARD_READERSTATE& reported) {
                            return (reported.dwEventState & SCARD_STATE_EMPTY) != 0;
                        })
        .has_value();
}
