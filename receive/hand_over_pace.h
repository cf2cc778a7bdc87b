#pragma once

#include <chrono>
#include <optional>

namespace kelvora {

// When the reader hands the units it has completed to the main thread. Every hand-over wakes
// the main thread, which then paints what came. So the reader hands over at most once in
// kHandOverIntervalMs: what arrives within it of the last hand-over waits in the port for the
// end of it, and a unit after a quiet spell goes at once. No unit waits longer than the
// interval, and a stream at any rate wakes the reader and the main thread, and paints, about
// once an interval instead of once a read. Only a batch that is full goes before it is due, so
// that a flood is not slowed down.
//
// The interval is what a person does not see: with units back to back a unit waits half of
// it on the median and all of it at worst, plus the paint, against the goal of a median of at
// most 30 ms and a 99th percentile of at most 60 ms from a unit's last byte to the screen;
// that is under three frames of a 60 Hz display.
class HandOverPace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kHandOverIntervalMs{45};

    // The earliest time for the next hand-over; a time long past before the first one.
    [[nodiscard]] Clock::time_point DueAt() const {
        return last_ ? *last_ + kHandOverIntervalMs : Clock::time_point::min();
    }
    [[nodiscard]] bool IsDue(Clock::time_point now) const { return now >= DueAt(); }
    void HandedOver(Clock::time_point at) { last_ = at; }

private:
    std::optional<Clock::time_point> last_;
};

} // namespace kelvora
