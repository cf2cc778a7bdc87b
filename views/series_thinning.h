#pragma once

// Thinning a long series for a chart that is only so many pixels wide. Plain C++, no Qt.

#include <optional>
#include <span>
#include <vector>

namespace kelvora::views {

// One sample of a series: seconds since the start of the run, and the value when known.
struct SeriesSample {
    double time = 0;
    std::optional<double> value;
    friend bool operator==(const SeriesSample&, const SeriesSample&) = default;
};

struct PlotXY {
    double x = 0;
    double y = 0;
    friend bool operator==(const PlotXY&, const PlotXY&) = default;
};

// A stretch of a series drawn as one line: no unknown value and no missing time inside it.
using PlotRun = std::vector<PlotXY>;

// The runs of `samples` (sorted by time) that show in the time window [from, to] drawn over
// `columns` pixel columns. A run ends at an unknown value and where two samples lie more than
// `joinWithin` seconds apart, so that no line is drawn through time whose value is unknown.
// The last sample before the window and the first after it are kept, so lines leave through its
// edges. Where a column holds more than four samples of a run, it keeps the first, the lowest,
// the highest and the last of them in their order: a line through those covers the same pixels
// as a line through all of them.
[[nodiscard]] std::vector<PlotRun> ThinForColumns(std::span<const SeriesSample> samples,
                                                  double from, double to, int columns,
                                                  double joinWithin);

} // namespace kelvora::views
