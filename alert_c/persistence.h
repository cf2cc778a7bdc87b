#pragma once

#include "message.h"

#include "event_list.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvora::alertc {

// How long a message stays without being repeated, as ISO 14819-1 gives it for its duration and
// persistence code: a span of time, or until a midnight of the station's local time.
struct Persistence {
    std::chrono::minutes span{};      // when untilMidnight is unknown
    std::optional<int> untilMidnight; // 0: the coming midnight, 1: the one after it
};

// ISO 14819-1 persistence of duration code 0..7 for a dynamic or longer-lasting event.
[[nodiscard]] Persistence PersistenceOf(std::uint8_t durationCode, EventDurationType type);

// The duration type that applies to the message: the event list's for its event, interchanged
// by control code 3; unknown without an event list that gives it.
[[nodiscard]] EventDurationType DurationTypeOf(const Message& message, const EventList* events);

// When a message received at `at` expires if it is not received again: unknown when its
// duration type is, and when it lasts until midnight and the station's local time at `at` is.
[[nodiscard]] std::optional<TimePoint>
ExpiryOf(const Message& message, const EventList* events, TimePoint at,
         std::optional<std::chrono::local_seconds> localTime);

} // namespace kelvora::alertc
