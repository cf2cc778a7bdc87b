#include "message_text.h"

namespace kelvora {
namespace {

// The name of a location on its own: a point's name, a stretch's two ends, an area's name.
// One without a name of its own goes by its street's or road's name, and by its code only
// when that has none either.
std::string PlaceName(const Location& location) {
    if (location.firstName.empty()) {
        return location.roadName.empty() ? "location " + std::to_string(location.code)
                                         : location.roadName;
    }
    if (location.secondName.empty() || location.secondName == location.firstName) {
        return location.firstName;
    }
    return location.firstName + " – " + location.secondName;
}

// The secondary location of ISO 14819-1: `extent` steps from the primary location along the
// offsets in the direction of queue growth, positive for direction bit 0 and negative for 1.
// Stops early at the end of the road, where the table has no further neighbour.
const Location& SecondaryLocation(const Location& primary, const TmcMessage& message,
                                  const LocationTable& locations) {
    const Location* at = &primary;
    for (int step = 0; step < message.Extent; ++step) {
        const std::uint16_t next = message.Direction == 0 ? at->positiveOffset : at->negativeOffset;
        const Location* neighbour = next != 0 ? locations.Find(next) : nullptr;
        if (!neighbour) {
            break;
        }
        at = neighbour;
    }
    return *at;
}

// "A 3 Köln → Düsseldorf": the road's number and name, e.g. "1 Käpykatu", either of them
// alone when it has only one, and its two ends in the direction of travel, which is against
// the queue growth. A point takes the ends of its segment, else of its road; a segment those
// of its road.
std::string RoadWords(const Location& location, const TmcMessage& message,
                      const LocationTable& locations) {
    const Location* stretch = nullptr;
    if (location.locationClass == 'L') {
        stretch = location.road != 0 ? locations.Find(location.road) : &location;
    } else if (location.segment != 0) {
        stretch = locations.Find(location.segment);
    } else if (location.road != 0) {
        stretch = locations.Find(location.road);
    }
    std::string road = location.roadNumber;
    if (!location.roadName.empty()) {
        road += (road.empty() ? "" : " ") + location.roadName;
    }
    if (stretch && !stretch->firstName.empty() && !stretch->secondName.empty()) {
        const bool travelPositive = message.Direction == 1;
        const std::string& from = travelPositive ? stretch->firstName : stretch->secondName;
        const std::string& to = travelPositive ? stretch->secondName : stretch->firstName;
        road += (road.empty() ? "" : " ") + from + " → " + to;
    }
    return road;
}

} // namespace

std::string RouteLengthText(std::uint16_t length) {
    // ISO 14819-1 length of route affected: 1..10 km in steps of 1, 12..20 km in steps of 2,
    // 25..100 km in steps of 5.
    if (length == 0) {
        return {};
    }
    int km = length;
    if (length > 15) {
        km = 5 * length - 55;
    } else if (length > 10) {
        km = 2 * length - 10;
    }
    return std::to_string(km) + " km";
}

std::string EventWords(std::uint16_t event, const EventList* events) {
    const std::string* text = events ? events->Text(event) : nullptr;
    return text ? *text : "event " + std::to_string(event);
}

std::string LocationWords(const TmcMessage& message, const LocationTable* locations) {
    const Location* primary = locations ? locations->Find(message.Location) : nullptr;
    if (!primary) {
        return "location " + std::to_string(message.Location) + ", direction " +
               (message.Direction == 0 ? "+" : "-") + ", extent " + std::to_string(message.Extent);
    }
    const Location& secondary = SecondaryLocation(*primary, message, *locations);
    std::string stretch = PlaceName(*primary);
    if (&secondary != primary) {
        stretch = PlaceName(secondary) + " to " + stretch;
    }
    std::string road = RoadWords(*primary, message, *locations);
    if (primary->locationClass == 'L' && primary->road == 0) {
        return road.empty() ? stretch : road; // a whole road
    }
    if (primary->locationClass == 'A' || road.empty()) {
        return stretch;
    }
    // Known only by its road's name, which the road's words already give.
    if (&secondary == primary && primary->firstName.empty() && !primary->roadName.empty()) {
        return road;
    }
    return road + ", " + stretch;
}

std::string MessageSentence(const TmcMessage& message, const TmcWording& wording) {
    std::string sentence = LocationWords(message, wording.locations) + ": " +
                           EventWords(message.Event, wording.events);
    const std::string length = RouteLengthText(message.Length);
    if (!length.empty()) {
        sentence += " (" + length + ")";
    }
    if (message.Event2 != 0) {
        sentence += "; additional event: " + EventWords(message.Event2, wording.events);
    }
    return sentence;
}

MessageWords DescribeMessage(const TmcMessage& message, const TmcWording& wording) {
    MessageWords words;
    const LocationTable* locations = wording.locations;
    const Location* primary = locations ? locations->Find(message.Location) : nullptr;
    const std::string queue = message.Direction == 0 ? "positive" : "negative";
    const std::string steps =
        std::to_string(message.Extent) + (message.Extent == 1 ? " step" : " steps");
    if (primary) {
        std::string details = primary->TypeText();
        for (const std::string* part : {&primary->roadNumber, &primary->areaName}) {
            if (!part->empty()) {
                details += ", " + *part;
            }
        }
        words.location = PlaceName(*primary) + " (" + details + ")";
        const std::string road = RoadWords(*primary, message, *locations);
        words.direction = road.empty() ? queue : queue + ": " + road;
        const Location& secondary = SecondaryLocation(*primary, message, *locations);
        words.extent = &secondary == primary ? steps : steps + ", from " + PlaceName(secondary);
    } else {
        words.location = locations ? "not in the location table" : "no location table loaded";
        words.direction = queue;
        words.extent = steps;
    }
    const auto event = [&wording](std::uint16_t code) {
        if (const std::string* text = wording.events ? wording.events->Text(code) : nullptr) {
            return *text;
        }
        return std::string(wording.events ? "not in the event list" : "no event list loaded");
    };
    words.event = event(message.Event);
    words.event2 = message.Event2 == 0 ? "none" : event(message.Event2);
    words.length = message.Length == 0 ? "not given" : RouteLengthText(message.Length);
    words.sentence = MessageSentence(message, wording);
    return words;
}

} // namespace kelvora
