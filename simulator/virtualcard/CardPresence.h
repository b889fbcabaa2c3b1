#pragma once

#include "Bytes.h"

#include <chrono>
#include <optional>
#include <string>

// Waits for what the PC/SC daemon reports about a reader, so that a test can go on once the
// daemon has seen a virtual card arrive or leave. The reader may be unknown for a while
// (the daemon restarting): it is asked again until the time is up.

// The card's ATR once the daemon reports a card in the reader; nothing when the time runs
// out first.
std::optional<Bytes>
WaitForCardPresent(const std::string& reader,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

// True once the daemon reports the reader empty; false when the time runs out first.
bool WaitForCardAbsent(const std::string& reader,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
