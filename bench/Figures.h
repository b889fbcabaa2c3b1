#pragma once

#include <vector>

// The spread of one figure over the runs, in milliseconds.
struct Spread
{
    double median = 0;
    double min = 0;
    double max = 0;
};

// Of an even count, the median is the mean of the two middle values. Zeros for no values.
Spread SpreadOf(std::vector<double> values);
