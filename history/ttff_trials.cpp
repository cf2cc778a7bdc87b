/*
 * Times how long a receiver takes to get a fix after a start. MarkStart opens a trial, Observe
 * moves the last one on until it is fixed or timed out, and FiguresOf summarises the times
 * gathered. A trial takes no time until a state without a fix has been seen.
 */
#include "ttff_trials.h"

#include <algorithm>
#include <array>

namespace kelvora::history {

std::string_view Name(StartKind kind) {
    constexpr std::array<std::string_view, 4> kNames = {"cold", "warm", "hot", "manual"};
    // The names are indexed by the enumerator's value, so their order has to follow StartKind.
    return kNames[static_cast<std::size_t>(kind)];
}

void TtffTrials::MarkStart(gnss::TimePoint now, StartKind kind) {
    if (Running()) {
        trials_.back().outcome = Trial::Outcome::Abandoned;
    }
    Trial trial;
    trial.kind = kind;
    trial.start = now;
    trials_.push_back(trial);
}

void TtffTrials::Observe(gnss::FixDimension dimension, gnss::TimePoint now) {
    if (!Running()) {
        return;
    }
    Trial& trial = trials_.back();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - trial.start);
    // Checked before the fix, so one first seen after the timeout does not count.
    if (elapsed > timeout_) {
        trial.outcome = Trial::Outcome::TimedOut;
        return;
    }
    if (dimension == gnss::FixDimension::NoFix) {
        trial.fixLost = true;
        return;
    }
    // The fix from before the start may still be reported; taking it would give a time near zero.
    if (!trial.fixLost) {
        return;
    }
    // Only the first fix sets this; a receiver going straight to 3D gets the same time for both.
    if (!trial.to2d) {
        trial.to2d = elapsed;
    }
    if (dimension == gnss::FixDimension::ThreeD) {
        trial.to3d = elapsed;
        trial.outcome = Trial::Outcome::Fixed;
    }
}

TtffFigures TtffTrials::FiguresOf(gnss::FixDimension dimension) const {
    std::vector<std::chrono::milliseconds> times;
    for (const Trial& trial : trials_) {
        // Timed-out trials stay in, as they may have reached 2D.
        if (trial.outcome == Trial::Outcome::Running ||
            trial.outcome == Trial::Outcome::Abandoned) {
            continue;
        }
        const auto& time = dimension == gnss::FixDimension::ThreeD ? trial.to3d : trial.to2d;
        if (time) {
            times.push_back(*time);
        }
    }
    TtffFigures figures;
    figures.count = times.size();
    if (times.empty()) {
        return figures;
    }
    std::sort(times.begin(), times.end());
    figures.min = times.front();
    // The lower middle for an even count: of 10, 20, 30 and 40 it takes 20.
    figures.median = times[(times.size() - 1) / 2];
    figures.max = times.back();
    return figures;
}

} // namespace kelvora::history
