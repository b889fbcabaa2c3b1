#include "ZoomScale.h"

#include <algorithm>
#include <cmath>

namespace ZoomScale {

namespace {

constexpr double StepFactor = 1.2;
constexpr double SmallestFactor = 0.25;
constexpr double LargestFactor = 5.0;
// Chromium's own tolerance between two zoom levels.
constexpr double LevelTolerance = 0.001;

} // namespace

double FactorOf(double level)
{
    // Held inside the span, so that a level at its very end is not lost to rounding.
    return std::clamp(std::pow(StepFactor, level), SmallestFactor, LargestFactor);
}

double LevelOf(double factor)
{
    const double level = std::log(factor) / std::log(StepFactor);
    // The engine keeps factors, not levels: a whole step comes back a hair off.
    const double step = std::round(level);
    return SameLevel(level, step) ? step : level;
}

bool IsShowable(double level)
{
    return level >= LevelOf(SmallestFactor) && level <= LevelOf(LargestFactor);
}

double NearestShowable(double level)
{
    if (std::isnan(level))
        return 0;
    return std::clamp(level, LevelOf(SmallestFactor), LevelOf(LargestFactor));
}

bool SameLevel(double first, double second)
{
    return std::abs(first - second) <= LevelTolerance;
}

} // namespace ZoomScale
