#pragma once

#include "decoder.h"
#include "message.h"

#include "message_text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::alertc {

// ISO 14819-2 update class 1..39 in words, e.g. "level of service"; "update class N" for
// another number.
[[nodiscard]] std::string UpdateClassName(std::uint8_t updateClass);

// ISO 14819-1 quantifier of the given type (0..12) in words, e.g. "of up to 20 km/h" (type 4);
// types 0..5 are sent with label 4, 6..12 with label 5.
[[nodiscard]] std::string QuantifierWords(std::uint8_t type, std::uint16_t value);

// ISO 14819-1 explicit start or stop time (labels 7 and 8) in words, e.g. "14:45", "after
// 2 days at 08:00", "day 12 of the month", "end of March".
[[nodiscard]] std::string TimeWords(std::uint16_t value);

// The event's text with its quantifier put in place of "(Q)" (or after the text when it has
// none), or "event N" when the list has no text.
[[nodiscard]] std::string EventWithQuantifier(std::uint16_t event,
                                              std::optional<std::uint16_t> quantifier,
                                              Label quantifierLabel, const EventList* events);

// A message in words, field by field, for the message list and its details.
struct MessageDescription {
    std::string location; // as LocationWords() says it, or the encrypted code
    std::string events;   // every event with its quantifier and supplementary information
    std::vector<std::string> details; // the other optional fields, one each, e.g. "length 4 km"
    std::string updateClass;          // "level of service (1)", or "unknown"
    std::string urgency;              // "normal", "urgent", "extremely urgent", or "unknown"
    std::string directionality;       // "one direction", "both directions", or "unknown"
    std::string duration;             // e.g. "for 2 hours", "no duration given"
    std::string persistence;          // e.g. "2 hours", "until midnight", "unknown (…)"
    std::string groups;   // "single group", "3 of 3 groups", "2 of 4 groups (incomplete)"
    std::string sentence; // "<location>: <events>; <details>"
};

[[nodiscard]] MessageDescription DescribeMessage(const Message& message, const TmcWording& wording);

// "replaced by", "cancelled by", "expired", "dropped (list full)".
[[nodiscard]] std::string OutcomeWords(Outcome outcome);

} // namespace kelvora::alertc
