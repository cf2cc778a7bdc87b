#pragma once

#include "random.h"
#include "rds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvora {

// A message the stream sends between the schedule's so that a receiving ALERT-C decoder has
// optional content of every common kind to read, and a message to replace and one to cancel.
struct TmcShowcaseMessage {
    TmcIntent head;               // Single or First: location, direction, extent and event
    std::vector<TmcField> fields; // the optional content of a multi-group message
};

// The traffic messages of the simulated TMC service: one message for each of the 40 locations
// of the sample location table, with events of the sample event list.
// Locations join one at a time, every eighth message; in between, messages for known
// locations are repeated, so a receiving table keyed by location fills over a minute or two.
// A message for a location is the same each time it is repeated.
class TmcSchedule {
public:
    static constexpr std::size_t kLocationCount = 40;
    static constexpr std::uint32_t kNewLocationEvery = 8;
    static constexpr std::uint32_t kTuningEvery = 12;

    explicit TmcSchedule(std::uint32_t seed);

    // The groups of the next message in sending order: a single group, a first group followed
    // by its subsequent groups, or now and then one tuning-information group.
    [[nodiscard]] std::vector<TmcIntent> NextMessage();

    [[nodiscard]] std::size_t KnownLocations() const { return known_; }

    // The showcase messages, in the order the stream sends them, one after another: at the
    // first three locations the schedule introduces, each in the direction opposite to the
    // schedule's own message there, so that the two never replace or cancel each other.
    // - a first message with duration, 5-bit quantifier, length of route, speed limit, start
    //   and stop time and diversion route;
    // - a longer-lasting message with an additional event, length, stop time and duration;
    // - a message with length, speed limit and a control code (diversion advised);
    // - a later message at the first location, direction and update class: it replaces the
    //   first;
    // - a single-group cancellation at the third location and direction: it cancels the third.
    // The samples' event list words them: events 2 (with a speed quantifier) and 2047 (a
    // cancellation) are there for them.
    [[nodiscard]] std::vector<TmcShowcaseMessage> Showcase() const;
    // The groups of a multi-group message with its continuity index, or of a single group.
    [[nodiscard]] std::vector<TmcIntent> GroupsOf(const TmcShowcaseMessage& message);

private:
    struct Message {
        TmcIntent head;
        std::optional<std::uint8_t> length;
        std::optional<std::uint16_t> event2;
    };

    [[nodiscard]] std::vector<TmcIntent> GroupsOf(const Message& message);
    [[nodiscard]] TmcIntent TuningGroup();

    Random random_;
    std::array<Message, kLocationCount> messages_{};
    std::size_t known_ = 0;
    std::uint32_t sent_ = 0;
    std::uint8_t continuity_ = 0;
    std::uint8_t tuningVariant_ = 4;
};

struct StationGroup {
    RdsGroup group;
    std::optional<TmcIntent> tmc; // set for groups 8A
};

// The group sequence of a station, in two kinds:
// - the full programme, Next(): in every 60 groups 21 0A (PS name, alternative frequencies,
//   decoder identification, TA during a traffic announcement), eleven 2A (RadioText), 21 8A
//   (TMC), two 3A announcing TMC (its two variants of system information in turn) and five of
//   the station's other groups, about 4.0, 2.1, 4.0, 0.4 and 0.95 a second at RDS's 11.4
//   groups a second; and a 4A (clock time) as the first group of every minute. The other
//   groups take turns, twelve in a round of about 12.6 s: a 3A announcing RT+, a 1A (ECC,
//   every fourth time the language instead, and the programme item number), three 11A (RT+
//   tags of the RadioText on air), three 15A (long PS name), three 14A (EON: the other
//   networks' PS, AF, PTY and TA in turn; while one of them announces traffic, its 14B and
//   its 14A with PTY and TA instead) and a 10A (PTYN).
// - PS and TMC alone, NextPsOrTmc(): three 0A and seven 8A in every ten, what the floods send.
// Every kShowcaseEvery-th TMC message is the next of the schedule's showcase, in turn. A
// multi-group TMC message always goes out whole before the next message begins, but for its
// second group when LoseTmcGroup() asks for that.
class RdsStream {
public:
    static constexpr std::uint32_t kShowcaseEvery = 4;

    explicit RdsStream(std::uint32_t seed) : schedule_(seed), showcase_(schedule_.Showcase()) {}

    // Leaves out the second group of every `every`-th multi-group message, counted from the
    // first; 0 sends them all.
    void LoseTmcGroup(std::uint32_t every) { loseEvery_ = every; }
    [[nodiscard]] const std::vector<TmcShowcaseMessage>& Showcase() const { return showcase_; }

    [[nodiscard]] StationGroup Next(const Station& station, std::int64_t utcSeconds);
    [[nodiscard]] StationGroup NextPsOrTmc(const Station& station);

    // Seconds each of a station's two RadioTexts stays on air before the other follows.
    static constexpr std::int64_t kRadioTextSeconds = 180;

private:
    [[nodiscard]] StationGroup NextPs(const Station& station, bool trafficAnnouncement);
    [[nodiscard]] StationGroup NextAnnouncement(const Station& station);
    [[nodiscard]] StationGroup NextRadioText(const Station& station, std::int64_t utcSeconds);
    [[nodiscard]] StationGroup NextTmc(const Station& station);
    [[nodiscard]] StationGroup NextOther(const Station& station, std::int64_t utcSeconds);
    [[nodiscard]] StationGroup NextProgrammeItem(const Station& station, std::int64_t utcSeconds);
    [[nodiscard]] StationGroup NextEon(const Station& station, std::int64_t utcSeconds);
    [[nodiscard]] bool MinuteBegins(std::int64_t utcSeconds);

    [[nodiscard]] std::vector<TmcIntent> NextTmcMessage();

    TmcSchedule schedule_;
    std::vector<TmcShowcaseMessage> showcase_;
    std::size_t nextShowcase_ = 0;
    std::uint32_t tmcMessages_ = 0;
    std::uint32_t multiGroupMessages_ = 0;
    std::uint32_t loseEvery_ = 0;
    std::deque<TmcIntent> pending_;
    std::size_t slot_ = 0;
    int psSegment_ = 0;
    std::string_view radioText_; // the text of the last group 2A
    int radioTextSegment_ = 0;
    std::optional<std::int64_t> minute_; // of the last group of the full programme
    std::size_t otherSlot_ = 0;          // in the round of the station's other groups
    std::uint32_t programmeItems_ = 0;   // groups 1A sent
    int ptyNameSegment_ = 0;
    int longPsSegment_ = 0;
    std::uint32_t eonGroups_ = 0; // groups 14A and 14B sent
    std::size_t eonPiece_ = 0;    // the next 14A: network and piece, networks in turn
    TmcSystemVariant systemVariant_ = TmcSystemVariant::TableAndScope; // of the next 3A
};

} // namespace kelvora
