#pragma once

// The browser's zoom-level scale: level 0 is the normal size and each step of 1 scales the
// page by 1.2, as Chromium counts. The engine shows only factors from 0.25 to 5.0 and ignores
// any other, so a level outside that span would be kept without being on screen.
namespace ZoomScale {

// The factor for a level, within what the engine shows.
double FactorOf(double level);
// The level for a factor; one within the engine's rounding of a whole step is that step.
double LevelOf(double factor);

// Whether the engine can show the level.
bool IsShowable(double level);
// The level itself, or the nearest that the engine can show.
double NearestShowable(double level);

// Levels that stand for the same size once the engine has rounded them.
bool SameLevel(double first, double second);

} // namespace ZoomScale
