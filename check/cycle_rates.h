#pragma once

// Sentences per second of each counted type, measured over whole reporting cycles.
//
// Receivers send GSA and GSV in a burst at the start of each cycle, so a rate taken between
// the first and the last sentence of a type measures the burst, not the receiver. The rate
// counts instead the sentences that arrived from the start of the first cycle seen to the
// start of the latest one, and divides by the time between those starts: the first cycle seen
// may have begun before the port was opened, and the latest is not over yet, so neither part
// is counted. A cycle begins where the GNSS model sees a new time tag (GGA, RMC, GLL, ZDA);
// see gnss::Model.
//
// The rate is unknown until two whole cycles spanning at least one second have been seen: a
// receiver that sends no time-tagged sentence has no rates. When no cycle has begun for the
// model's stale time (three reporting periods, at least 3 s), the receiver is taken to have
// stopped and the time runs on to now, with the sentences since the latest start counted too,
// so the rate falls. Arrivals are stamped when they are read, some tens of milliseconds late,
// so rates are rounded to tenths. Nothing is allocated.

#include "figures.h"

#include <array>
#include <cstdint>

namespace kelvora::check {

class CycleRates {
public:
    // A good sentence of kSentenceNames[type].
    void Count(std::size_t type);
    // A reporting cycle began at `at`; the sentence that began it is counted after this call.
    void CycleBegan(TimePoint at);

    // The rate of kSentenceNames[type] at now; `staleAfter` is the GNSS model's StaleAfter().
    [[nodiscard]] FigureValue PerSecond(std::size_t type, TimePoint now,
                                        Clock::duration staleAfter) const;

private:
    using Counts = std::array<std::int64_t, kSentenceNames.size()>;

    Counts counts_{};
    std::int64_t cyclesBegun_ = 0;
    TimePoint firstStart_{};
    Counts atFirstStart_{};
    TimePoint lastStart_{};
    Counts atLastStart_{};
};

} // namespace kelvora::check
