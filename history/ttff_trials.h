#pragma once

// Time-to-first-fix trials: the user marks a start (after a cold, warm or hot reset command,
// or by hand) and the trial takes the time from the mark to the first 2D and the first 3D fix.
//
// A reset makes the receiver lose its fix, and what it reports until then is the fix from
// before the reset. So a fix that is there at the mark does not count: the trial waits until
// it sees no fix, and from then on the first fix ends it. The time is still taken from the
// mark, as the reset was sent then. A trial whose receiver never reports losing its fix times
// out, as one that never finds a fix does.
//
// A trial ends with its first 3D fix, or after the timeout; a new mark abandons a trial that
// is still running.

#include "gnss_status.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvora::history {

enum class StartKind : std::uint8_t { Cold, Warm, Hot, Manual };
[[nodiscard]] std::string_view Name(StartKind kind); // "cold", "warm", "hot", "manual"

// A GPS receiver without almanac needs the whole almanac broadcast for a cold start: 25 pages
// of 30 s frames, 12.5 minutes (IS-GPS-200). A trial gives it 15.
inline constexpr std::chrono::minutes kTrialTimeout{15};

struct Trial {
    enum class Outcome : std::uint8_t { Running, Fixed, TimedOut, Abandoned };

    StartKind kind = StartKind::Manual;
    gnss::TimePoint start{};
    Outcome outcome = Outcome::Running;
    bool fixLost = false; // no fix seen since the mark, so that the next one counts
    std::optional<std::chrono::milliseconds> to2d; // the first 2D or 3D fix
    std::optional<std::chrono::milliseconds> to3d;
};

struct TtffFigures {
    std::size_t count = 0; // trials with this fix
    std::optional<std::chrono::milliseconds> min;
    std::optional<std::chrono::milliseconds> median; // of an even count, the lower middle one
    std::optional<std::chrono::milliseconds> max;
};

class TtffTrials {
public:
    explicit TtffTrials(std::chrono::milliseconds timeout = kTrialTimeout) : timeout_(timeout) {}

    void MarkStart(gnss::TimePoint now, StartKind kind);
    // The fix dimension as the model tells it now; call it on every change and on a timer so
    // that a timeout ends the trial.
    void Observe(gnss::FixDimension dimension, gnss::TimePoint now);

    // Every trial, the running one last.
    [[nodiscard]] std::span<const Trial> Trials() const { return trials_; }
    [[nodiscard]] bool Running() const {
        return !trials_.empty() && trials_.back().outcome == Trial::Outcome::Running;
    }
    // Over the trials that ended with such a fix (a timed-out trial's 2D fix counts for 2D).
    [[nodiscard]] TtffFigures FiguresOf(gnss::FixDimension dimension) const;
    void Reset() { trials_.clear(); }

private:
    std::chrono::milliseconds timeout_;
    std::vector<Trial> trials_;
};

} // namespace kelvora::history
