#pragma once

// The minimum, maximum and mean of every numeric figure over a run, so that an expectation
// can ask how a receiver did all along and not only at the end: "sats.used.min>=6",
// "hdop.max<=2", "fix.min>=3d".
//
// A figure is sampled once a second, as ValueOfFigure() judges it: a stale or unknown value is
// an unknown sample. A figure counts from its first known sample on, so that one not known
// at the start (no fix yet, no rate before two reporting cycles) does not spoil the run; an
// unknown sample after that makes its minimum, maximum and mean unknown ("unknown for 10 s of
// the run"), for a receiver that went silent or lost its fix in the middle must fail. A figure
// never known has an unknown spread. FillIn takes the figures it fills in as one more sample,
// so the spread always covers the moment judged. The memory is fixed: a few numbers per
// figure.

#include "figures.h"

#include <cstdint>
#include <vector>

namespace kelvora::check {

class RunSpread {
public:
    RunSpread();

    void Sample(const PortFigures& figures); // once a second
    void FillIn(PortFigures& figures) const; // before judging or reporting

private:
    struct Track {
        bool begun = false; // a known sample came
        double min = 0.0;
        double max = 0.0;
        double sum = 0.0;
        std::int64_t known = 0;
        std::int64_t unknown = 0; // samples unknown since the first known one

        void Add(const FigureValue& value);
    };

    [[nodiscard]] static FigureSpread SpreadOf(const Track& track);

    std::vector<Track> tracks_; // per SpreadFigureNames(), sized once
};

} // namespace kelvora::check
