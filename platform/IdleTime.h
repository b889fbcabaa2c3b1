#pragma once

#include <QtGlobal>

#include <functional>

// How long the user has left the machine alone: the X11 screensaver extension's count of
// milliseconds since the last keyboard or mouse input. Where no such count can be had (no X11
// display, a Wayland or offscreen session) it is 0, so the machine never counts as idle.
// Safe on any thread.
namespace IdleTime {

quint32 IdleMilliseconds();

using Source = std::function<quint32()>;

// Replaces the count for the whole process; empty brings back the display's own. For tests,
// which cannot wait five minutes for an idle display.
void SetSource(Source source);

} // namespace IdleTime
