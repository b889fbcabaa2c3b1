#pragma once

#include <chrono>
#include <functional>

// Runs the UI thread's events until the condition holds; false when the time ran out first.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Runs the UI thread's events for the time.
void RunEventsFor(std::chrono::milliseconds time);

// Waits until the condition holds without running any events, as a card worker waits;
// false when the time ran out first.
bool WaitWithoutEvents(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
