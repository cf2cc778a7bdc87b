#include "run_spread.h"

#include <algorithm>

namespace kelvora::check {

void RunSpread::Track::Add(const FigureValue& value) {
    if (!value.known) {
        unknown += begun ? 1 : 0;
        return;
    }
    min = begun ? std::min(min, value.number) : value.number;
    max = begun ? std::max(max, value.number) : value.number;
    begun = true;
    sum += value.number;
    ++known;
}

RunSpread::RunSpread() : tracks_(SpreadFigureNames().size()) {}

void RunSpread::Sample(const PortFigures& figures) {
    const std::vector<std::string_view>& names = SpreadFigureNames();
    for (std::size_t i = 0; i < tracks_.size(); ++i)
        tracks_[i].Add(ValueOfFigure(figures, names[i]));
}

FigureSpread RunSpread::SpreadOf(const Track& track) {
    if (!track.begun)
        return {};
    if (track.unknown > 0) {
        // Each sample stands for the second until the next.
        const FigureValue gap{false, 0.0,
                              "unknown for " + std::to_string(track.unknown) + " s of the run"};
        return {gap, gap, gap};
    }
    return {{true, track.min, {}},
            {true, track.max, {}},
            {true, track.sum / static_cast<double>(track.known), {}}};
}

void RunSpread::FillIn(PortFigures& figures) const {
    const std::vector<std::string_view>& names = SpreadFigureNames();
    std::vector<FigureSpread> spread(tracks_.size());
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        Track withNow = tracks_[i];
        withNow.Add(ValueOfFigure(figures, names[i]));
        spread[i] = SpreadOf(withNow);
    }
    figures.overRun = std::move(spread);
}

} // namespace kelvora::check
