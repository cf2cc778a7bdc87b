#pragma once

#include <chrono>
#include <optional>

namespace kelvora {

// When the reader hands the units it has completed to the main thread. Every hand-over wakes
// the main thread, which then asks its window for a paint; a window paints at most every two
// frames of a 60 Hz display. So the reader hands over at most once in that time: what arrives
// within kHandOverIntervalMs of the last hand-over waits in the port for the end of it, and a
// unit after a quiet spell goes at once. No unit waits longer than the interval, and a stream
// at any rate wakes the reader and the main thread about once a paint instead of once a read.
// Only a batch that is full goes before it is due, so that a flood is not slowed down.
class HandOverPace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kHandOverIntervalMs{33};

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
