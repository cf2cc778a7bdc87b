/*
 * Puts a decoded message and the outcomes of message management into English words.
 * DescribeMessage() builds each text on its own, from the message's fields and from what the event
 * list and location table say, and then joins location, events and details into one sentence.
 * Where the list or table gives nothing, the helpers here fall back to the bare number or to
 * "unknown". The functions keep no state between calls.
 */
#include "message_words.h"

#include "persistence.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace kelvora::alertc {
namespace {

// ISO 14819-2 update classes.
constexpr std::array<std::string_view, 39> kUpdateClasses = {
    "level of service",
    "expected level of service",
    "accidents",
    "incidents",
    "closures and lane restrictions",
    "carriageway restrictions",
    "exit restrictions",
    "entry restrictions",
    "traffic restrictions",
    "carpool information",
    "roadworks",
    "obstruction hazards",
    "dangerous situations",
    "road conditions",
    "temperatures",
    "precipitation and visibility",
    "wind and air quality",
    "activities",
    "security alerts",
    "delays",
    "cancellations",
    "travel time information",
    "dangerous vehicles",
    "exceptional loads and vehicles",
    "traffic equipment status",
    "size and weight limits",
    "parking restrictions",
    "parking",
    "reference to audio broadcasts",
    "service messages",
    "special messages",
    "level of service forecast",
    "weather forecast",
    "road conditions forecast",
    "environment",
    "wind forecast",
    "temperature forecast",
    "delay forecast",
    "cancellation forecast",
};

// ISO 14819-1 duration, as said to the user, by code 0..7.
constexpr std::array<std::string_view, 8> kDynamicDurations = {
    "no duration given", "for 15 minutes", "for 30 minutes", "for 1 hour",
    "for 2 hours",       "for 3 hours",    "for 4 hours",    "for the rest of the day"};
constexpr std::array<std::string_view, 8> kLongerLastingDurations = {
    "no duration given",          "for the next few hours",   "for the rest of the day",
    "until tomorrow evening",     "for the rest of the week", "until the end of next week",
    "until the end of the month", "for a long period"};

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Indexed by the control code's value, so the order must follow ControlCode.
constexpr std::array<std::string_view, 8> kControlCodes = {
    "urgency raised by one level",
    "urgency lowered by one level",
    "directionality changed",
    "dynamic and longer-lasting interchanged",
    "spoken and unspoken duration interchanged",
    "diversion advised",
    "extent increased by 8",
    "extent increased by 16"};

// The largest quantifier type that ISO 14819-1 sends with 5 bits (label 4).
constexpr std::uint8_t kLastFiveBitQuantifier = 5;

std::string Number(long value) {
    return std::to_string(value);
}

std::string HoursMinutes(int hour, int minute) {
    std::array<char, 8> text{};
    // The modulo makes an hour of 24 print as 00, so the end of a day reads 00:00.
    std::snprintf(text.data(), text.size(), "%02d:%02d", hour % 24, minute % 60);
    return text.data();
}

// Tenths as "12.5".
std::string Tenths(int tenths) {
    return Number(tenths / 10) + "." + Number(tenths % 10);
}

// Takes the first name, then the road name, then the bare number, which also serves when there is
// no table.
std::string LocationName(std::uint16_t code, const LocationTable* locations) {
    const Location* location = locations ? locations->Find(code) : nullptr;
    if (location && !location->firstName.empty()) {
        return location->firstName;
    }
    if (location && !location->roadName.empty()) {
        return location->roadName;
    }
    return "location " + Number(code);
}

// Urgency goes round in a ring: a rise from extremely urgent gives normal. Unknown stays unknown.
EventUrgency Raised(EventUrgency urgency) {
    switch (urgency) {
    case EventUrgency::Normal:
        return EventUrgency::Urgent;
    case EventUrgency::Urgent:
        return EventUrgency::ExtremelyUrgent;
    case EventUrgency::ExtremelyUrgent:
        return EventUrgency::Normal;
    case EventUrgency::Unknown:
        break;
    }
    return EventUrgency::Unknown;
}

EventUrgency Lowered(EventUrgency urgency) {
    // In a ring of three levels one step down equals two steps up: normal passes urgent and ends
    // at extremely urgent.
    return Raised(Raised(urgency));
}

std::string UrgencyWords(const Message& message, const EventList* events) {
    EventUrgency urgency =
        events ? events->Properties(message.event).urgency : EventUrgency::Unknown;
    // The codes act in the order sent, on the urgency of the message's first event; two UrgencyUp
    // turn normal into extremely urgent.
    for (std::size_t i = 0; i < message.fieldCount; ++i) {
        const Field& field = message.fields[i];
        if (field.label == Label::ControlCode &&
            field.value == static_cast<std::uint16_t>(ControlCode::UrgencyUp)) {
            urgency = Raised(urgency);
        } else if (field.label == Label::ControlCode &&
                   field.value == static_cast<std::uint16_t>(ControlCode::UrgencyDown)) {
            urgency = Lowered(urgency);
        }
    }
    switch (urgency) {
    case EventUrgency::Normal:
        return "normal";
    case EventUrgency::Urgent:
        return "urgent";
    case EventUrgency::ExtremelyUrgent:
        return "extremely urgent";
    case EventUrgency::Unknown:
        break;
    }
    return "unknown";
}

std::string DirectionalityWords(const Message& message, const EventList* events) {
    const EventDirectionality listed =
        events ? events->Properties(message.event).directionality : EventDirectionality::Unknown;
    if (listed == EventDirectionality::Unknown) {
        return "unknown";
    }
    // The control code flips the listed value, so != works as an exclusive or. Has() only tells
    // presence, so two such codes flip once.
    const bool both = (listed == EventDirectionality::BothDirections) !=
                      message.Has(ControlCode::DirectionalityChanged);
    return both ? "both directions" : "one direction";
}

std::string DurationWords(const Message& message, const EventList* events) {
    const EventDurationType type = DurationTypeOf(message, events);
    const std::uint8_t code = message.duration & 0x7;
    if (type == EventDurationType::LongerLasting) {
        return std::string(kLongerLastingDurations[code]);
    }
    if (type == EventDurationType::Dynamic) {
        return std::string(kDynamicDurations[code]);
    }
    // Without a type the code could belong to either table, so the number itself is given. Code 0
    // reads the same in both and needs no type.
    return code == 0 ? "no duration given"
                     : "duration code " + Number(code) + " (duration type unknown)";
}

std::string PersistenceWords(const Message& message, const EventList* events) {
    const EventDurationType type = DurationTypeOf(message, events);
    if (type == EventDurationType::Unknown) {
        return "unknown (the event list gives no duration type)";
    }
    const Persistence persistence = PersistenceOf(message.duration, type);
    // A set untilMidnight takes the place of the span; its value 0 means the coming midnight, any
    // other the one after.
    if (persistence.untilMidnight) {
        return *persistence.untilMidnight == 0 ? "until midnight" : "until midnight tomorrow";
    }
    const long minutes = persistence.span.count();
    if (minutes < 60) {
        return Number(minutes) + " minutes";
    }
    return Number(minutes / 60) + (minutes == 60 ? " hour" : " hours");
}

std::string GroupsWords(const Message& message) {
    if (!message.multiGroup) {
        return "single group";
    }
    // 0 means the second group, which tells the number, never came: "2 of ? groups (incomplete)".
    const std::string expected = message.groupsExpected == 0 ? "?" : Number(message.groupsExpected);
    return Number(message.groupsReceived) + " of " + expected + " groups" +
           (message.complete ? "" : " (incomplete)");
}

// A field other than events, quantifiers and supplementary information in words; empty for
// those, which EventsWords() says.
std::string DetailWords(const Field& field, const LocationTable* locations) {
    switch (field.label) {
    case Label::ControlCode:
        return std::string(kControlCodes[field.value & 0x7]);
    case Label::LengthOfRoute: {
        const std::string length = RouteLengthText(field.value);
        return "length " + (length.empty() ? std::string("over 100 km") : length);
    }
    case Label::SpeedLimit:
        return "speed limit " + Number(field.value * 5L) + " km/h";
    case Label::StartTime:
        return "from " + TimeWords(field.value);
    case Label::StopTime:
        return "until " + TimeWords(field.value);
    case Label::DiversionRoute:
        return "diversion via " + LocationName(field.value, locations);
    case Label::Destination:
        return "for traffic to " + LocationName(field.value, locations);
    case Label::CrossLinkage:
        return "caused at " + LocationName(field.value, locations);
    case Label::Reserved12:
        return "reserved label 12: " + Number(field.value);
    // A duration is no detail either: DurationWords() and PersistenceWords() take it from
    // message.duration, where ReadFreeFormat() puts the last one sent.
    case Label::Duration:
    case Label::Quantifier5:
    case Label::Quantifier8:
    case Label::Supplementary:
    case Label::AdditionalEvent:
    case Label::Separator:
    case Label::Reserved15:
        break;
    }
    return {};
}

// Every event of the message in order, each with the quantifier and supplementary information
// that follow it; a separator starts a new part.
std::string EventsWords(const Message& message, const EventList* events) {
    std::string words;
    std::uint16_t event = message.event;
    std::optional<std::uint16_t> quantifier;
    Label quantifierLabel = Label::Quantifier5;
    std::string supplementary;
    // Writes the event held in `event` with what was collected for it, then clears the quantifier
    // and supplementary text so that the next event does not inherit them.
    const auto flush = [&](std::string_view joint) {
        if (!words.empty()) {
            words += joint;
        }
        words += EventWithQuantifier(event, quantifier, quantifierLabel, events) + supplementary;
        quantifier.reset();
        supplementary.clear();
    };
    std::string_view joint = ", ";
    for (std::size_t i = 0; i < message.fieldCount; ++i) {
        const Field& field = message.fields[i];
        if (field.label == Label::AdditionalEvent) {
            // An additional event closes the one before it, so flush() has to run before `event`
            // is changed.
            flush(joint);
            joint = ", ";
            event = field.value;
        } else if (field.label == Label::Separator) {
            joint = "; ";
        } else if ((field.label == Label::Quantifier5 || field.label == Label::Quantifier8) &&
                   !quantifier) {
            // Only the first quantifier after an event is used; the test of `quantifier` above
            // makes a further one fall through and be ignored.
            quantifier = field.value;
            quantifierLabel = field.label;
        } else if (field.label == Label::Supplementary) {
            supplementary += " (supplementary information " + Number(field.value) + ")";
        }
    }
    // The last event is still pending here; for a message without fields it is the only one.
    flush(joint);
    return words;
}

} // namespace

std::string UpdateClassName(std::uint8_t updateClass) {
    // Classes count from 1, the array from 0: class 5 is entry 4. Class 0 and classes above 39
    // come out as a number.
    if (updateClass >= 1 && updateClass <= kUpdateClasses.size()) {
        return std::string(kUpdateClasses[updateClass - 1U]);
    }
    return "update class " + Number(updateClass);
}

std::string QuantifierWords(std::uint8_t type, std::uint16_t value) {
    // ISO 14819-1 quantifiers: a 5-bit value of 0 stands for 32.
    const long q = type <= kLastFiveBitQuantifier && value == 0 ? 32 : value;
    switch (type) {
    case 0: // small numbers: 1..28, then 30, 32, 34, 36
        return Number(q <= 28 ? q : 28 + 2 * (q - 28));
    case 1: // numbers: 1..4, 10..100 in tens, 150..1000 in fifties
        // The offsets join the three scales: 5 gives 10, 14 gives 100, 15 gives 150 and 32 gives
        // 1000.
        return Number(q <= 4 ? q : q <= 14 ? (q - 4) * 10 : (q - 12) * 50);
    case 2:
        return "less than " + Number(q * 10) + " metres";
    case 3:
        // 32 stands for 0 %, so a sent 0 reads as 0 % despite the replacement above; 20 gives 100
        // %.
        return Number(q == 32 ? 0 : q * 5) + " %";
    case 4:
        return "of up to " + Number(q * 5) + " km/h";
    case 5: // times: 5..50 minutes, 1..12 hours, then in 6 hours up to 72 hours
        if (q <= 10) {
            return "of up to " + Number(q * 5) + " minutes";
        }
        // 11 gives 1 hour, 22 gives 12, 23 gives 18 and 32 gives 72.
        return "of up to " + Number(q <= 22 ? q - 10 : (q - 20) * 6) + " hours";
    case 6:
        return Number(q - 51) + " degrees Celsius";
    case 7: // time of day in ten minutes from 00:00 = 1
        // 100 is 990 minutes after midnight, 16:30; 145 is 24 hours, which HoursMinutes() writes
        // as 00:00.
        return HoursMinutes(static_cast<int>((q - 1) * 10 / 60),
                            static_cast<int>((q - 1) * 10 % 60));
    case 8: // tenths of tonnes up to 10, then halves
        // Counts in tenths: 100 is 10.0, and above it each step adds 5 tenths, so 101 is 10.5 and
        // 255 is 87.5.
        return Tenths(static_cast<int>(q <= 100 ? q : 100 + (q - 100) * 5)) + " tonnes";
    case 9:
        return Tenths(static_cast<int>(q <= 100 ? q : 100 + (q - 100) * 5)) + " metres";
    case 10:
        return "of up to " + Number(q) + " millimetres";
    case 11: // an FM frequency as an AF code
        // Tenths of MHz above 87.5: code 1 is 87.6 and code 204 is 107.9.
        return Tenths(static_cast<int>(875 + q)) + " MHz";
    case 12: // an LF (1..15) or MF (16..135) frequency as an AF code
        // Both bands step by 9 kHz: 1 is 153, 15 is 279, 16 is 531 and 135 is 1602.
        return Number(q <= 15 ? 153 + (q - 1) * 9 : 531 + (q - 16) * 9) + " kHz";
    default:
        break;
    }
    return "quantifier " + Number(value);
}

std::string TimeWords(std::uint16_t value) {
    // 0 to 95 are quarter hours: 50 is 12:30.
    if (value <= 95) {
        return HoursMinutes(value / 4, value % 4 * 15);
    }
    // 96 to 200 are whole hours counted over days: 130 is hour 34, so "after 1 day at 10:00".
    // Below 24 hours only the time is given.
    if (value <= 200) {
        const int days = (value - 96) / 24;
        const std::string hour = HoursMinutes((value - 96) % 24, 0);
        if (days == 0) {
            return hour;
        }
        return "after " + Number(days) + (days == 1 ? " day at " : " days at ") + hour;
    }
    if (value <= 231) {
        return "day " + Number(value - 200) + " of the month";
    }
    // From 232 on each month has two codes: 232 is mid-January, 255 the end of December. Values
    // past 255 fit the parameter, and the test keeps them from running past kMonths.
    const int month = (value - 232) / 2;
    if (month >= static_cast<int>(kMonths.size())) {
        return "time code " + Number(value);
    }
    return ((value - 232) % 2 == 0 ? "mid-" : "end of ") +
           std::string(kMonths[static_cast<std::size_t>(month)]);
}

std::string EventWithQuantifier(std::uint16_t event, std::optional<std::uint16_t> quantifier,
                                Label quantifierLabel, const EventList* events) {
    std::string text = EventWords(event, events);
    if (!quantifier) {
        return text;
    }
    const std::optional<std::uint8_t> type =
        events ? events->Properties(event).quantifierType : std::nullopt;
    // Types 0 to 5 need the label Quantifier5, higher ones Quantifier8. On a mismatch, or when the
    // list names no type, the value has no known scale and is shown as a bare number.
    const bool fits =
        type && (*type <= kLastFiveBitQuantifier) == (quantifierLabel == Label::Quantifier5);
    if (!fits) {
        return text + " (quantifier " + Number(*quantifier) + ")";
    }
    const std::string words = QuantifierWords(*type, *quantifier);
    // The event text may mark the quantifier's place with "(Q)"; a text without it gets the words
    // in brackets at the end.
    const std::size_t placeholder = text.find("(Q)");
    if (placeholder == std::string::npos) {
        return text + " (" + words + ")";
    }
    return text.replace(placeholder, 3, words);
}

MessageDescription DescribeMessage(const Message& message, const TmcWording& wording) {
    MessageDescription description;
    // An encrypted code belongs to another table, so looking it up could name a wrong place; the
    // number is shown instead.
    if (message.encrypted) {
        description.location = "encrypted location " + Number(message.location) + ", direction " +
                               (message.negative ? "-" : "+") + ", extent " +
                               Number(message.ExtentSteps());
    } else {
        const TmcMessage basic{message.location, static_cast<std::int8_t>(message.ExtentSteps()),
                               static_cast<std::int8_t>(message.negative ? 1 : 0), message.event};
        description.location = LocationWords(basic, wording.locations);
    }
    description.events = EventsWords(message, wording.events);
    for (std::size_t i = 0; i < message.fieldCount; ++i) {
        std::string detail = DetailWords(message.fields[i], wording.locations);
        if (!detail.empty()) {
            description.details.push_back(std::move(detail));
        }
    }
    // The decoder sets this bit only for single-group messages, which have no fields, so control
    // code Diversion cannot have added the same words already.
    if (message.diversion) {
        description.details.emplace_back("diversion advised");
    }
    if (message.fieldsTruncated) {
        description.details.emplace_back("further fields not read");
    }
    const std::uint8_t updateClass =
        wording.events ? wording.events->Properties(message.event).updateClass : 0;
    // Class 5 reads "closures and lane restrictions (5)"; 0 means that there is no list or it
    // gives no class.
    description.updateClass = updateClass == 0
                                  ? "unknown"
                                  : UpdateClassName(updateClass) + " (" + Number(updateClass) + ")";
    description.urgency = UrgencyWords(message, wording.events);
    description.directionality = DirectionalityWords(message, wording.events);
    description.duration = DurationWords(message, wording.events);
    description.persistence = PersistenceWords(message, wording.events);
    description.groups = GroupsWords(message);
    // Built last, as it joins the finished location, events and details; urgency, duration and the
    // other texts stay out of it.
    description.sentence = description.location + ": " + description.events;
    for (const std::string& detail : description.details) {
        description.sentence += "; " + detail;
    }
    return description;
}

// The texts ending in "by" leave room for the record's `by` message; for Expired and Dropped that
// is the old message itself, so their texts stand alone.
std::string OutcomeWords(Outcome outcome) {
    switch (outcome) {
    case Outcome::Replaced:
        return "replaced by";
    case Outcome::Cancelled:
        return "cancelled by";
    case Outcome::Expired:
        return "expired";
    case Outcome::Dropped:
        return "dropped (list full)";
    }
    return {};
}

} // namespace kelvora::alertc
