#pragma once

#include "rds_group.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ratio>

namespace kelvora::rds {

// The clock the RDS model runs on; tests drive it with time points of their own.
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// Groups per second over a sliding window of about five seconds, in all and per group type.
// Arrivals are counted in 100 ms slots; a rate is the groups of the last 50 slots (the newest
// one still filling) divided by the time those slots cover up to `now`, or, while the first
// group is younger than that, by the time since the first group, but at least one second.
// Every type counts from the first group of any type, so a type that comes late does not start
// with a high rate; every rate falls to zero five seconds after the last group. Nothing is
// allocated.
class GroupRate {
public:
    // typeIndex as GroupTypeIndex(); an index above 31 counts in the total only.
    void Add(std::uint8_t typeIndex, TimePoint at);

    [[nodiscard]] double PerSecond(TimePoint now) const;
    // 0 for an index above 31.
    [[nodiscard]] double PerSecond(std::uint8_t typeIndex, TimePoint now) const;

private:
    using Slot = std::chrono::duration<std::int64_t, std::deci>;
    static constexpr std::size_t kSlots = 50;

    struct SlotCounts {
        std::array<std::uint32_t, kGroupTypes> perType{};
        std::uint32_t total = 0;
    };

    [[nodiscard]] static std::int64_t SlotOf(TimePoint at);
    [[nodiscard]] static std::size_t IndexOf(std::int64_t slot);
    void MoveNewestTo(std::int64_t slot);
    template <typename CountOf> [[nodiscard]] double Rate(TimePoint now, CountOf countOf) const;

    std::array<SlotCounts, kSlots> slots_{};
    TimePoint first_{};           // arrival of the first group
    std::int64_t newestSlot_ = 0; // slot of the newest group; later slots count as empty
    TimePoint newest_{};          // arrival of the newest group
    bool any_ = false;
};

} // namespace kelvora::rds
