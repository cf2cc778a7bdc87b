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

// Each field of a message in words, for a details view; the sentence as MessageSentence.
struct MessageWords {
    std::string location;  // "Kreuz Leverkusen (P1.1, A 3, Leverkusen)"
    std::string direction; // "negative: A 3 Köln → Düsseldorf"
    std::string extent;    // "2 steps, from Köln-Dellbrück"
    std::string event;
    std::string event2; // "none" for 0
    std::string length; // "2 km", or "not given" for 0
    std::string sentence;
};
[[nodiscard]] MessageWords DescribeMessage(const TmcMessage& message, const TmcWording& wording);

// The whole message as one English sentence: "<location>: <event> (<length>); additional
// event: <event 2>".
[[nodiscard]] std::string MessageSentence(const TmcMessage& message, const TmcWording& wording);

} // namespace kelvora
