#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The spread of one figure over the runs.
struct Spread
{
    double median = 0;
    double min = 0;
    double max = 0;
};

// Of an even count, the median is the mean of the two middle values. Zeros for no values.
Spread SpreadOf(std::vector<double> values);

// The samples of the client and of its floor, taken in the same run.
struct PairedSamples
{
    std::vector<double> client;
    std::vector<double> floor;
};

// One sample of a measurement; nothing when the run failed (it has said why on stderr).
using Measurement = std::function<std::optional<double>()>;

// Measures the client and the floor by turns, starting with each in alternate rounds, so
// that a change in the machine's load falls on both alike.
PairedSamples Interleaved(int runs, const Measurement& client, const Measurement& floor);

// One row of the table: the client against the floor measured in the same run. A larger
// figure is the worse one unless higherIsBetter is set (a throughput).
struct Comparison
{
    std::string figure;
    std::string unit;
    PairedSamples samples;
    bool higherIsBetter = false;
};

// The table's heading; every bench program prints it before its first row, so that each
// program's output reads on its own and the programs' outputs read as one table.
void PrintTableHeading();

// A row: each side's median with its minimum and maximum, the runs that succeeded, and the
// ratio of the medians (the client's over the floor's, or the floor's over the client's for a
// throughput, so that a ratio above 1 always means the client is slower).
void PrintComparison(const Comparison& row);

// A row without a floor.
void PrintFigure(const std::string& figure, const std::string& unit,
                 const std::vector<double>& samples);
