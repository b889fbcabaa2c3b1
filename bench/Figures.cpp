/*
 * Runs two measurements by turns and prints their samples as rows of one table on stdout.
 * Interleaved collects the samples, SpreadOf reduces them to median, minimum and maximum, and the
 * row functions format these through Cell. The rows repeat the heading's column widths, so a
 * change to one format string must be made in all of them.
 */
#include "Figures.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Cell(const std::string& unit, const std::vector<double>& samples)
{
    if (samples.empty())
        return "no run succeeded";
    const Spread spread = SpreadOf(samples);
    char text[96];
    std::snprintf(text, sizeof text, "%.2f %s (%.2f-%.2f, n=%zu)", spread.median, unit.c_str(),
                  spread.min, spread.max, samples.size());
    return text;
}

} // namespace

Spread SpreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    // The parameter is a copy, so the caller's samples keep their order. For 4, 1, 3, 2 the middle
    // index is 2 and the median (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

PairedSamples Interleaved(int runs, const Measurement& client, const Measurement& floor)
{
    PairedSamples samples;
    // A failed run adds nothing, so the two vectors may differ in length, and equal indexes need
    // not mean the same run.
    const auto take = [](const Measurement& measure, std::vector<double>& into) {
        if (const std::optional<double> sample = measure())
            into.push_back(*sample);
    };
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            take(client, samples.client);
            take(floor, samples.floor);
        } else {
            take(floor, samples.floor);
            take(client, samples.client);
        }
    }
    return samples;
}

void PrintTableHeading()
{
    std::printf("| %-58s | %-40s | %-40s | %-6s |\n", "figure",
                "the client: median (min-max, runs)", "the floor, same run", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(42, '-').c_str(),
                std::string(42, '-').c_str(), std::string(8, '-').c_str());
    std::fflush(stdout);
}

void PrintComparison(const Comparison& row)
{
    const Spread client = SpreadOf(row.samples.client);
    const Spread floor = SpreadOf(row.samples.floor);
    // A throughput of 200 for the client against 400 for the floor gives 400 / 200, printed as
    // 2.00.
    const double numerator = row.higherIsBetter ? floor.median : client.median;
    const double denominator = row.higherIsBetter ? client.median : floor.median;
    char ratio[16] = "-";
    // The dash stays when a side has no samples or the division would be by zero.
    if (!row.samples.client.empty() && !row.samples.floor.empty() && denominator > 0)
        std::snprintf(ratio, sizeof ratio, "%.2f", numerator / denominator);
    std::printf("| %-58s | %-40s | %-40s | %-6s |\n", row.figure.c_str(),
                Cell(row.unit, row.samples.client).c_str(),
                Cell(row.unit, row.samples.floor).c_str(), ratio);
    std::fflush(stdout);
}

void PrintFigure(const std::string& figure, const std::string& unit,
                 const std::vector<double>& samples)
{
    std::printf("| %-58s | %-40s | %-40s | %-6s |\n", figure.c_str(), Cell(unit, samples).c_str(),
                "-", "-");
    std::fflush(stdout);
}
