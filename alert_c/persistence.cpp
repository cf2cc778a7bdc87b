/*
 * Works out when a traffic message lapses if it is not received again. ExpiryOf settles the
 * duration type through DurationTypeOf, has PersistenceOf turn the duration code into a span or a
 * count of midnights, and adds that to the reception time. Nothing is kept between calls. An
 * unknown type, or a midnight without a local time, ends in no expiry at all.
 */
#include "persistence.h"

#include <array>

namespace kelvora::alertc {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// ISO 14819-1, duration and persistence: for a dynamic event 15 min (codes 0 and 1), 30 min,
// 1 h, 2 h, 3 h, 4 h and until midnight (7); for a longer-lasting event 1 h (0), 2 h (1), until
// midnight (2) and until the midnight after the next (3..7).
constexpr std::array<minutes, 7> kDynamicSpans = {minutes{15}, minutes{15}, minutes{30}, hours{1},
                                                  hours{2},    hours{3},    hours{4}};
constexpr std::uint8_t kDynamicUntilMidnight = 7;
constexpr std::array<minutes, 2> kLongerLastingSpans = {hours{1}, hours{2}};
constexpr std::uint8_t kLongerLastingUntilMidnight = 2;

constexpr std::chrono::seconds kDay = hours{24};

} // namespace

Persistence PersistenceOf(std::uint8_t durationCode, EventDurationType type) {
    // The mask limits the code to 0..7; with 7 taken by the midnight branch, the remaining 0..6
    // are exactly the indices of kDynamicSpans.
    const std::uint8_t code = durationCode & 0x7;
    if (type == EventDurationType::LongerLasting) {
        if (code < kLongerLastingSpans.size()) {
            return {kLongerLastingSpans[code], std::nullopt};
        }
        return {minutes{}, code == kLongerLastingUntilMidnight ? 0 : 1};
    }
    if (code == kDynamicUntilMidnight) {
        return {minutes{}, 0};
    }
    return {kDynamicSpans[code], std::nullopt};
}

EventDurationType DurationTypeOf(const Message& message, const EventList* events) {
    const EventDurationType listed =
        events ? events->Properties(message.event).durationType : EventDurationType::Unknown;
    // Unknown has to leave here, since the swap below would turn it into Dynamic.
    if (listed == EventDurationType::Unknown || !message.Has(ControlCode::DurationTypeChanged)) {
        return listed;
    }
    return listed == EventDurationType::Dynamic ? EventDurationType::LongerLasting
                                                : EventDurationType::Dynamic;
}

std::optional<TimePoint> ExpiryOf(const Message& message, const EventList* events, TimePoint at,
                                  std::optional<std::chrono::local_seconds> localTime) {
    const EventDurationType type = DurationTypeOf(message, events);
    if (type == EventDurationType::Unknown) {
        return std::nullopt;
    }
    const Persistence persistence = PersistenceOf(message.duration, type);
    if (!persistence.untilMidnight) {
        return at + persistence.span;
    }
    if (!localTime) {
        return std::nullopt;
    }
    const std::chrono::seconds sinceMidnight = localTime->time_since_epoch() % kDay;
    // Adding kDay before the second % keeps the remainder positive for local times before 1970. At
    // 22:00 it is 79,200 s, which leaves 7,200 s, or 93,600 s when untilMidnight is 1. At exactly
    // 00:00 a full day remains.
    const std::chrono::seconds toMidnight =
        (kDay - (sinceMidnight + kDay) % kDay) + kDay * *persistence.untilMidnight;
    return at + toMidnight;
}

} // namespace kelvora::alertc
