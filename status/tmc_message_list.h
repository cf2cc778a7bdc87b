#pragma once

#include "decoder.h"
#include "message_text.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora {

// One current TMC message of the decoder, in words, as the message list shows it.
struct TmcMessageRow {
    std::uint16_t location = 0;
    std::string locationWords; // road, direction and stretch, e.g. "A 3 Köln → Düsseldorf, …"
    std::string events;        // every event, quantifiers applied
    std::string details;       // the other optional fields, "; " between them; empty for none
    std::string updateClass;
    std::string urgency;
    std::string directionality;
    std::string duration;
    std::string persistence;
    std::string groups; // "single group", "3 of 3 groups", "2 of 4 groups (incomplete)"
    bool complete = true;
    alertc::TimePoint lastReceived{}; // AgeWords() of its age says how long ago
};

// What message management did, in words.
struct TmcOutcomeRow {
    alertc::TimePoint at{};
    std::string outcome; // "replaced by", "cancelled by", "expired", "dropped (list full)"
    std::string old;     // the message it happened to, as a sentence
    std::string by;      // the message that replaced or cancelled it; empty otherwise
};

// Whole seconds as "12 s", "3 min 5 s", "2 h 10 min"; "0 s" for less than a second.
[[nodiscard]] std::string AgeWords(std::chrono::steady_clock::duration age);

// The decoder's current messages sorted by road and by location along it (by the location
// table's offsets; by location code without a table), then by event.
[[nodiscard]] std::vector<TmcMessageRow> TmcMessageRows(const alertc::Decoder& decoder,
                                                        const TmcWording& wording);

// The decoder's history of replacements, cancellations, expiries and drops, newest first.
[[nodiscard]] std::vector<TmcOutcomeRow> TmcOutcomeRows(const alertc::Decoder& decoder,
                                                        const TmcWording& wording);

// A row as one line of text for the clipboard, every field in it and its age at `now`.
[[nodiscard]] std::string TmcMessageRowText(const TmcMessageRow& row, alertc::TimePoint now);
[[nodiscard]] std::string TmcOutcomeRowText(const TmcOutcomeRow& row, alertc::TimePoint now);

} // namespace kelvora
