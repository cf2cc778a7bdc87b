#pragma once

#include "group_rate.h"
#include "rds_group.h"
#include "rds_status.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvora::rds {

// A station sends without pause at 1187.5 bit/s, 104 bits a group (IEC 62106): 11.42 groups a
// second, whatever its groups carry. A receiver that loses blocks passes on fewer.
inline constexpr double kGroupsSentPerSecond = 1187.5 / 104.0;

// The group rate is taken over five seconds (see GroupRate): a share of the groups sent is said
// once the station has been received that long.
inline constexpr std::chrono::seconds kQualityWindow{5};

// How well the receiver passes on the station, measured from the groups alone: the tuner gives
// no block-error flags, so what can be told is how many groups arrive against the 11.42 sent,
// how long the PS and the RadioText take to arrive whole, groups passed on twice, and PS and
// RadioText segments whose addresses skip (a group lost, or passed on out of order).
//
// Fed with every group after the RDS model took it, it counts the groups the model applied to
// the station: those of the confirmed PI code, the first group of a confirmation too. It starts
// over with a new confirmed PI code and after TunerChanged(), from the station's first group
// on. Fixed arrays only: nothing is allocated per group.
class ReceptionQuality {
public:
    // A group received at `at`, after `model` was fed with it.
    void Feed(const Group& group, const Model& model, TimePoint at);
    // The tuner was retuned or switched: measuring starts over with the next station's groups.
    void TunerChanged();
    void Clear() { *this = ReceptionQuality{}; }

    // When the station's first group arrived, since the start, the tuner change or its PI code;
    // unknown while none has.
    [[nodiscard]] std::optional<TimePoint> Since() const { return since_; }
    // The station's groups per second over the last five seconds (see GroupRate); unknown until
    // the station has been received for kQualityWindow.
    [[nodiscard]] std::optional<double> GroupsPerSecond(TimePoint now) const;
    // GroupsPerSecond() as a share of kGroupsSentPerSecond: 1.0 when no group is lost.
    [[nodiscard]] std::optional<double> Share(TimePoint now) const;
    // From the station's first group until all four PS segments had arrived; unknown until then.
    [[nodiscard]] std::optional<std::chrono::milliseconds> PsTime() const { return psTime_; }
    // From the station's first group until every RadioText segment up to the end of the text
    // (its carriage return, else the 16th segment) had arrived; unknown until then.
    [[nodiscard]] std::optional<std::chrono::milliseconds> RadioTextTime() const {
        return textTime_;
    }

    // Groups identical in all four blocks to the station's group before them.
    [[nodiscard]] std::uint64_t Repeats() const { return repeats_; }
    // PS and RadioText segments (groups 0A, 0B, 2A, 2B) of the station.
    [[nodiscard]] std::uint64_t Segments() const { return segments_; }
    // Segments whose address was neither the previous one of their kind nor its successor.
    [[nodiscard]] std::uint64_t OutOfSequence() const { return outOfSequence_; }

private:
    struct Arrival {
        Group group;
        TimePoint at;
        bool taken = false; // applied to the station by the model
    };

    // The last RadioText segment and what it belonged to.
    struct TextSegment {
        std::size_t address = 0;
        bool versionB = false;
        bool abFlag = false;
        std::size_t lastOfText = 0; // the text's last segment as known then
    };

    void Take(const Group& group, const RadioText& text, TimePoint at);
    void TakePsSegment(std::size_t address, TimePoint at);
    void TakeTextSegment(const Group& group, const RadioText& text, TimePoint at);
    [[nodiscard]] std::chrono::milliseconds SinceStart(TimePoint at) const;

    std::optional<Arrival> last_; // the last group fed, taken or not
    std::optional<std::uint16_t> pi_;
    std::optional<TimePoint> since_;
    GroupRate rate_;
    std::optional<Group> lastTaken_;
    std::optional<std::size_t> lastPsSegment_;
    std::optional<TextSegment> lastTextSegment_;
    std::uint32_t psSegments_ = 0;   // bit n: PS segment n arrived
    std::uint32_t textSegments_ = 0; // bit n: RadioText segment n of the model's text arrived
    std::optional<std::chrono::milliseconds> psTime_;
    std::optional<std::chrono::milliseconds> textTime_;
    std::uint64_t repeats_ = 0;
    std::uint64_t segments_ = 0;
    std::uint64_t outOfSequence_ = 0;
};

} // namespace kelvora::rds
