/*
 * Turns a decoder's current messages and its management history into rows of words, and a row into
 * one line of text. Both row builders take their words from alertc::DescribeMessage() under the
 * caller's TmcWording; the message rows are then ordered by their place on the road. Rows hold
 * time points, not ages, so the text functions work out an age from the `now` they are given.
 * Nothing is kept between calls.
 */
#include "tmc_message_list.h"

#include "message_words.h"

#include <algorithm>
#include <tuple>

namespace kelvora {
namespace {

// A walk along a road's negative offsets stops here: a table whose offsets run in a circle
// must not hold the list up.
constexpr int kLongestWalk = 4096;

struct RoadPlace {
    std::string road; // number and name of the location's road; empty when unknown
    int position = 0; // steps from the road's end in the negative direction
};

// Counts the steps to the end of the road by following negativeOffset until it is 0: with offsets
// 12014 to 12013 to 0, location 12014 has position 1. A code the table lacks, or no table, gives
// an empty road, which sorts first.
RoadPlace RoadPlaceOf(std::uint16_t code, const LocationTable* locations) {
    const Location* location = locations ? locations->Find(code) : nullptr;
    if (!location)
        return {};
    RoadPlace place{location->roadNumber + " " + location->roadName, 0};
    for (const Location* at = location; at->negativeOffset != 0 && place.position < kLongestWalk;
         ++place.position) {
        at = locations->Find(at->negativeOffset);
        // An offset to a location the table lacks ends the walk before the step is counted.
        if (!at)
            break;
    }
    return place;
}

std::string Sentence(const alertc::Message& message, const TmcWording& wording) {
    return alertc::DescribeMessage(message, wording).sentence;
}

} // namespace

std::string AgeWords(std::chrono::steady_clock::duration age) {
    // A time that lies ahead of the caller's `now` shows as 0 s.
    const auto seconds =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(age).count());
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
    // 3725 s is 1 h, and of its 62 whole minutes 2 are left over: "1 h 2 min".
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
}

std::vector<TmcMessageRow> TmcMessageRows(const alertc::Decoder& decoder,
                                          const TmcWording& wording) {
    // The keys travel beside the row because the finished row holds neither the road position nor
    // the event code.
    struct Sorted {
        RoadPlace place;
        std::uint16_t event = 0;
        TmcMessageRow row;
    };
    std::vector<Sorted> sorted;
    for (const alertc::StoredMessage& stored : decoder.Messages()) {
        const alertc::Message& message = stored.message;
        const alertc::MessageDescription words = alertc::DescribeMessage(message, wording);
        TmcMessageRow row;
        row.location = message.location;
        row.locationWords = words.location;
        row.events = words.events;
        for (const std::string& detail : words.details)
            row.details += (row.details.empty() ? "" : "; ") + detail;
        row.updateClass = words.updateClass;
        row.urgency = words.urgency;
        row.directionality = words.directionality;
        row.duration = words.duration;
        row.persistence = words.persistence;
        row.groups = words.groups;
        row.complete = message.complete;
        row.lastReceived = stored.lastReceived;
        sorted.push_back(
            {RoadPlaceOf(message.location, wording.locations), message.event, std::move(row)});
    }
    // Roads compare as text, so "A 10" comes before "A 3". Without a table, road and position tie
    // and the location code decides. Equal keys, such as the two directions of one place, keep the
    // decoder's order.
    std::ranges::stable_sort(sorted, [](const Sorted& a, const Sorted& b) {
        return std::tie(a.place.road, a.place.position, a.row.location, a.event) <
               std::tie(b.place.road, b.place.position, b.row.location, b.event);
    });
    std::vector<TmcMessageRow> rows;
    rows.reserve(sorted.size());
    for (Sorted& entry : sorted)
        rows.push_back(std::move(entry.row));
    return rows;
}

std::vector<TmcOutcomeRow> TmcOutcomeRows(const alertc::Decoder& decoder,
                                          const TmcWording& wording) {
    std::vector<TmcOutcomeRow> rows;
    // The decoder keeps its newest record last, so a size of 3 visits 2, 1, 0. Testing before the
    // decrement ends an empty history at once, although the index is unsigned.
    for (std::size_t index = decoder.HistorySize(); index-- > 0;) {
        const alertc::ManagementRecord& record = decoder.History(index);
        // For the other outcomes `by` stays empty, and TmcOutcomeRowText() then ends the line
        // after the outcome.
        const bool byAnother = record.outcome == alertc::Outcome::Replaced ||
                               record.outcome == alertc::Outcome::Cancelled;
        rows.push_back({record.at, alertc::OutcomeWords(record.outcome),
                        Sentence(record.old, wording),
                        byAnother ? Sentence(record.by, wording) : std::string()});
    }
    return rows;
}

std::string TmcMessageRowText(const TmcMessageRow& row, alertc::TimePoint now) {
    std::string text = row.locationWords + ": " + row.events;
    if (!row.details.empty())
        text += "; " + row.details;
    return text + " | update class " + row.updateClass + ", urgency " + row.urgency + ", " +
           row.directionality + ", duration " + row.duration + ", persistence " + row.persistence +
           " | " + row.groups + ", received " + AgeWords(now - row.lastReceived) + " ago";
}

std::string TmcOutcomeRowText(const TmcOutcomeRow& row, alertc::TimePoint now) {
    std::string text = AgeWords(now - row.at) + " ago: " + row.old + " " + row.outcome;
    if (!row.by.empty())
        text += " " + row.by;
    return text;
}

} // namespace kelvora
