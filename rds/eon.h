#pragma once

#include "af_list.h"
#include "programme_item.h"
#include "rds_group.h"
#include "rds_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvora::rds {

// What a station tells of one other network in groups 14A and 14B (enhanced other networks,
// IEC 62106), each figure unknown until a group carries it.
struct OtherNetwork {
    std::uint16_t pi = 0;                   // PI(ON), block D
    PsName ps;                              // 14A variants 0..3
    AlternativeFrequencies af;              // 14A variant 4, method A
    std::optional<std::uint8_t> pty;        // 14A variant 13
    std::optional<bool> tp;                 // TP(ON), block B bit 4 of 14A and 14B
    std::optional<bool> ta;                 // 14A variant 13 and 14B
    std::optional<ProgrammeItemNumber> pin; // 14A variant 14
};

// A station sends EON for the few networks it refers to, mostly its broadcaster's other
// programmes; a table of eight holds them.
inline constexpr std::size_t kEonCapacity = 8;

// The other networks of one station, one entry per PI(ON) in the order they first arrived; a
// network beyond kEonCapacity is left out. Fixed arrays only, nothing is allocated.
class OtherNetworks {
public:
    // Applies a group 14A or 14B of the station with PI code group.pi; true when it changed
    // what is known of a network. Groups naming the station itself as the other network are
    // taken for corrupted ones and ignored.
    bool Store(const Group& group);

    [[nodiscard]] std::span<const OtherNetwork> Networks() const {
        return {networks_.data(), count_};
    }

private:
    // The entry of the PI code, added when new; none when the table is full.
    OtherNetwork* EntryOf(std::uint16_t pi);
    bool StoreVariant(OtherNetwork& network, std::uint16_t blockB, std::uint16_t blockC);

    std::array<OtherNetwork, kEonCapacity> networks_{};
    std::size_t count_ = 0;
};

} // namespace kelvora::rds
