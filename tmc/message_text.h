#pragma once

#include "event_list.h"
#include "location_table.h"
#include "tmc_table.h"

#include <cstdint>
#include <string>

namespace kelvora {

// The event list and location table a message is worded with; either may be missing.
struct TmcWording {
    const EventList* events = nullptr;
    const LocationTable* locations = nullptr;
};

// The length of route affected of ISO 14819-1 label 2 in words, e.g. "2 km"; empty for 0,
// which the message table holds until a length arrives.
[[nodiscard]] std::string RouteLengthText(std::uint16_t length);

// The event's text, or "event N" when the list has none.
[[nodiscard]] std::string EventWords(std::uint16_t event, const EventList* events);

// The location of a message in words: the road and its direction of travel, then the stretch
// from the secondary to the primary location, e.g. "A 3 Köln → Düsseldorf, Leverkusen-Opladen
// to Kreuz Leverkusen"; "location N" with its direction and extent when the table lacks it.
[[nodiscard]] std::string LocationWords(const TmcMessage& message, const LocationTable* locations);

// The whole message as one English sentence: "<location>: <event> (<length>); additional
// event: <event 2>".
[[nodiscard]] std::string MessageSentence(const TmcMessage& message, const TmcWording& wording);

} // namespace kelvora
