#include "group_rate.h"

#include <algorithm>

namespace kelvora::rds {
namespace {

constexpr double kSlotsPerSecond = 10.0;
constexpr double kShortestSeconds = 1.0;

double SecondsOf(TimePoint at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

} // namespace

std::int64_t GroupRate::SlotOf(TimePoint at) {
    return std::chrono::floor<Slot>(at.time_since_epoch()).count();
}

std::size_t GroupRate::IndexOf(std::int64_t slot) {
    constexpr auto slots = static_cast<std::int64_t>(kSlots);
    return static_cast<std::size_t>((slot % slots + slots) % slots);
}

// Empties the slots between the newest group's and `slot`: no group arrived in them.
void GroupRate::MoveNewestTo(std::int64_t slot) {
    const std::int64_t emptied = std::min(slot - newestSlot_, static_cast<std::int64_t>(kSlots));
    for (std::int64_t step = 1; step <= emptied; ++step) {
        slots_[IndexOf(newestSlot_ + step)] = SlotCounts{};
    }
    newestSlot_ = slot;
}

void GroupRate::Add(std::uint8_t typeIndex, TimePoint at) {
    const std::int64_t slot = SlotOf(at);
    if (!any_) {
        any_ = true;
        first_ = newest_ = at;
        newestSlot_ = slot;
    }
    // A time before the newest group's (which a steady clock never gives) counts in the newest
    // slot.
    if (slot > newestSlot_) {
        MoveNewestTo(slot);
    }
    newest_ = std::max(newest_, at);
    SlotCounts& counts = slots_[IndexOf(newestSlot_)];
    ++counts.total;
    if (typeIndex < counts.perType.size()) {
        ++counts.perType[typeIndex];
    }
}

template <typename CountOf> double GroupRate::Rate(TimePoint now, CountOf countOf) const {
    if (!any_) {
        return 0.0;
    }
    const TimePoint end = std::max(now, newest_);
    const std::int64_t oldestSlot = SlotOf(end) - static_cast<std::int64_t>(kSlots) + 1;
    std::uint64_t groups = 0;
    for (std::int64_t slot = oldestSlot; slot <= newestSlot_; ++slot) {
        groups += countOf(slots_[IndexOf(slot)]);
    }
    const double start =
        std::max(static_cast<double>(oldestSlot) / kSlotsPerSecond, SecondsOf(first_));
    const double seconds = std::max(SecondsOf(end) - start, kShortestSeconds);
    return static_cast<double>(groups) / seconds;
}

double GroupRate::PerSecond(TimePoint now) const {
    return Rate(now, [](const SlotCounts& counts) { return counts.total; });
}

double GroupRate::PerSecond(std::uint8_t typeIndex, TimePoint now) const {
    if (typeIndex >= kGroupTypes) {
        return 0.0;
    }
    return Rate(now, [typeIndex](const SlotCounts& counts) { return counts.perType[typeIndex]; });
}

} // namespace kelvora::rds
