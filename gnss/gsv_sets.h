#pragma once

// Puts GSV sentences together into complete sets, one talker at a time.
//
// NMEA 0183 GSV: field 1 the number of sentences of the set, field 2 this sentence's number
// from 1, field 3 the satellites in view, then four fields per satellite (number, elevation,
// azimuth, SNR), up to four satellites per sentence; NMEA 4.10 adds the signal id as the
// last field. Field 3 is not checked against the satellites listed, since receivers pad the
// last sentence with empty fields or leave its unused groups out.
//
// The sentences of a set are gathered by their numbers, in whatever order they come; the
// set is complete when it holds every number from 1 to its length. A sentence starts a new
// set of its talker, dropping the open one, when its length or signal id differ from the
// open set's, when its number is already held, or when the open set began more than
// kGsvSetSpan ago. A receiver sends the sentences of a set one after another, so any other
// sentence between them means some were lost: DropOpen then drops every open set, and a
// set never mixes the sentences of two epochs.

#include "gnss_status.h"
#include "nmea_reader.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvora::gnss {

inline constexpr std::chrono::seconds kGsvSetSpan{2};

class GsvSets {
public:
    // NMEA 0183 allows 9 sentences per set; receivers that list several systems under one
    // talker send more, and 16 sentences of 4 satellites hold all a receiver tracks.
    static constexpr std::size_t kMaxSentences = 16;
    static constexpr std::size_t kSatellitesPerSentence = 4;
    static constexpr std::size_t kMaxSetSatellites = kMaxSentences * kSatellitesPerSentence;

    struct CompleteSet {
        Talker talker = Talker::GP;
        std::uint8_t signal = 0;
        TimePoint completed;
        std::span<SignalReport> satellites; // valid until the next call
    };

    // Takes one GSV sentence; gives the set when this sentence completes it.
    [[nodiscard]] std::optional<CompleteSet> Add(const Sentence& sentence, TimePoint now);

    // Drops the open sets: a sentence other than GSV came.
    void DropOpen();

private:
    struct SentenceSatellites {
        std::size_t count = 0;
        std::array<SignalReport, kSatellitesPerSentence> satellites{};
    };
    struct OpenSet {
        bool open = false;
        int length = 0;
        std::uint16_t held = 0; // bit n - 1 for sentence n
        std::uint8_t signal = 0;
        TimePoint started;
        std::array<SentenceSatellites, kMaxSentences> sentences{};
    };

    [[nodiscard]] static bool Continues(const OpenSet& set, int length, int number,
                                        std::uint8_t signal, TimePoint now);
    static SentenceSatellites ReadSatellites(const Sentence& sentence, std::uint8_t signal);
    CompleteSet Complete(OpenSet& set, Talker talker, TimePoint now);

    std::array<OpenSet, kTalkerCount> sets_{};
    std::array<SignalReport, kMaxSetSatellites> complete_{};
};

} // namespace kelvora::gnss
