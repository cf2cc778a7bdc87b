#include "eon.h"

#include <algorithm>

namespace kelvora::rds {
namespace {

// IEC 62106 groups 14A and 14B: TP(ON) in block B bit 4 of both; 14B carries TA(ON) in bit 3,
// 14A its variant code in bits 3..0.
constexpr unsigned kTpBit = 4;
constexpr unsigned kTaOfVersionBBit = 3;
constexpr std::uint16_t kVariantMask = 0xF;
constexpr std::uint16_t kLastPsVariant = 3;
constexpr std::uint16_t kAfVariant = 4;
constexpr std::uint16_t kPtyTaVariant = 13;
constexpr std::uint16_t kPinVariant = 14;
// Variant 13: PTY(ON) in block C bits 15..11, TA(ON) in bit 0.
constexpr unsigned kPtyShift = 11;
constexpr unsigned kTaBit = 0;

} // namespace

bool OtherNetworks::Store(const Group& group) {
    const std::uint16_t pi = group.d;
    if (pi == group.pi) {
        return false;
    }
    OtherNetwork* network = EntryOf(pi);
    if (network == nullptr) {
        return false;
    }
    // A network's first group always changes what is known: its TP was unknown.
    bool changed = Update(network->tp, Bit(group.b, kTpBit));
    const bool versionB = (GroupTypeIndex(group.b) & 1U) != 0;
    if (versionB) {
        changed |= Update(network->ta, Bit(group.b, kTaOfVersionBBit));
    } else {
        changed |= StoreVariant(*network, group.b, group.c);
    }
    return changed;
}

OtherNetwork* OtherNetworks::EntryOf(std::uint16_t pi) {
    const auto end = networks_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto known = std::find_if(networks_.begin(), end,
                                    [pi](const OtherNetwork& network) { return network.pi == pi; });
    if (known != end) {
        return &*known;
    }
    if (count_ == networks_.size()) {
        return nullptr;
    }
    OtherNetwork& added = networks_[count_++];
    added.pi = pi;
    return &added;
}

bool OtherNetworks::StoreVariant(OtherNetwork& network, std::uint16_t blockB,
                                 std::uint16_t blockC) {
    const std::uint16_t variant = blockB & kVariantMask;
    if (variant <= kLastPsVariant) {
        const std::array<std::uint8_t, kPsSegmentLength> chars = {
            static_cast<std::uint8_t>(blockC >> 8), static_cast<std::uint8_t>(blockC & 0xFF)};
        return network.ps.Store(variant, chars);
    }
    if (variant == kAfVariant) {
        return network.af.Store(blockC).changed;
    }
    if (variant == kPtyTaVariant) {
        const bool pty = Update(network.pty, static_cast<std::uint8_t>(blockC >> kPtyShift));
        const bool ta = Update(network.ta, Bit(blockC, kTaBit));
        return pty || ta;
    }
    if (variant == kPinVariant) {
        const std::optional<ProgrammeItemNumber> pin = ReadProgrammeItemNumber(blockC);
        return pin && Update(network.pin, *pin);
    }
    // Variants 5..9 map frequencies, 12 links networks, 15 is the broadcaster's own: not shown.
    return false;
}

} // namespace kelvora::rds
