#pragma once

#include "random.h"
#include "rds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace kelvora {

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

// The group sequence of a station: three PS groups (0A) and seven TMC groups (8A) in every
// ten. A multi-group message always goes out whole before the next message begins.
class RdsStream {
public:
    explicit RdsStream(std::uint32_t seed) : schedule_(seed) {}

    [[nodiscard]] StationGroup Next(const Station& station);

private:
    TmcSchedule schedule_;
    std::deque<TmcIntent> pending_;
    std::size_t slot_ = 0;
    int segment_ = 0;
};

} // namespace kelvora
