#include "rds.h"

namespace kelvora {
namespace {

// Frequencies in 100 kHz units with the PI codes and PS names broadcast there.
constexpr std::array<Station, 4> kStations = {{
    {980, 0xD392, "WDR2    ", 10},
    {1004, 0xD391, "EINSLIVE", 10},
    {885, 0xD395, "WDR5    ", 3},
    {1027, 0xD3A1, "RADIONRW", 10},
}};

// Service provider name sent in the tuning-information variants 4 and 5.
constexpr std::string_view kProviderName = "TMC NRW ";

// IEC 62106 block B: group type code (bits 15..12), version A (bit 11 = 0), traffic programme
// (bit 10, set: every station here carries traffic information), programme type (bits 9..5).
std::uint16_t BlockBHead(int groupType, const Station& station) {
    return static_cast<std::uint16_t>(groupType << 12 | 1 << 10 | (station.pty & 0x1F) << 5);
}

std::uint16_t CharacterPair(std::string_view text, std::size_t first) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[first]) << 8 |
                                      static_cast<std::uint8_t>(text[first + 1]));
}

// ISO 14819-1: C bit 14 direction, bits 13..11 extent, bits 10..0 event.
std::uint16_t EventWord(const TmcIntent& intent) {
    return static_cast<std::uint16_t>((intent.direction & 1) << 14 | (intent.extent & 7) << 11 |
                                      (intent.event & 0x7FF));
}

// ISO 14819-1 subsequent group: C bit 15 = 0, bit 14 second-group indicator, bits 13..12
// group sequence identifier, then the free format starting with the 4-bit label in bits 11..8.
std::uint16_t SubsequentHead(const TmcIntent& intent, int label) {
    return static_cast<std::uint16_t>((intent.secondGroup ? 1 : 0) << 14 |
                                      (intent.remaining & 3) << 12 | label << 8);
}

} // namespace

std::array<std::uint8_t, kGroupFrameSize> GroupFrame(const RdsGroup& group) {
    std::array<std::uint8_t, kGroupFrameSize> frame{};
    frame[0] = kFrameDelimiter;
    std::size_t at = 1;
    for (std::uint16_t word : {group.pi, group.b, group.c, group.d}) {
        frame[at++] = static_cast<std::uint8_t>(word >> 8);
        frame[at++] = static_cast<std::uint8_t>(word & 0xFF);
    }
    frame[at] = kFrameDelimiter;
    return frame;
}

std::span<const Station> Stations() {
    return kStations;
}

const Station* FindStation(int frequency) {
    for (const Station& station : kStations) {
        if (station.frequency == frequency) {
            return &station;
        }
    }
    return nullptr;
}

RdsGroup PsGroup(const Station& station, int segment) {
    constexpr int kMusic = 1 << 3;
    constexpr int kStereoDecoderBit = 3; // IEC 62106: DI segment 3 carries the stereo flag
    const int address = segment & 3;
    const int decoderInfo = address == kStereoDecoderBit ? 1 << 2 : 0;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(0, station) | kMusic | decoderInfo | address);
    // Alternative frequencies, method A: "one frequency follows" (224 + 1), then the station's
    // own frequency as AF code (1 is 87.6 MHz).
    group.c = static_cast<std::uint16_t>((224 + 1) << 8 | (station.frequency - 875));
    group.d = CharacterPair(station.ps, static_cast<std::size_t>(address) * 2);
    return group;
}

RdsGroup TmcGroup(const Station& station, const TmcIntent& intent) {
    constexpr std::uint16_t kTuningFlag = 1 << 4;
    constexpr std::uint16_t kSingleGroupFlag = 1 << 3;
    constexpr std::uint16_t kFirstGroupFlag = 1 << 15;
    RdsGroup group;
    group.pi = station.pi;
    group.b = BlockBHead(8, station);
    switch (intent.kind) {
    case TmcKind::Single:
        group.b |= kSingleGroupFlag | (intent.sequence & 7);
        group.c = EventWord(intent);
        group.d = intent.location;
        break;
    case TmcKind::First:
        group.b |= intent.sequence & 7;
        group.c = kFirstGroupFlag | EventWord(intent);
        group.d = intent.location;
        break;
    case TmcKind::Label2:
        group.b |= intent.sequence & 7;
        group.c = SubsequentHead(intent, 2) | (intent.length & 0x1F) << 3;
        break;
    case TmcKind::Label9:
        // The 11-bit event: its high eight bits end block C, its low three begin block D.
        group.b |= intent.sequence & 7;
        group.c = SubsequentHead(intent, 9) | (intent.event2 >> 3 & 0xFF);
        group.d = static_cast<std::uint16_t>((intent.event2 & 7) << 13);
        break;
    case TmcKind::Tuning: {
        group.b |= kTuningFlag | (intent.sequence & 0x0F);
        const std::size_t half = intent.sequence == 5 ? 4 : 0;
        group.c = CharacterPair(kProviderName, half);
        group.d = CharacterPair(kProviderName, half + 2);
        break;
    }
    }
    return group;
}

std::string DescribeTmc(const TmcIntent& intent) {
    const auto number = [](int value) { return std::to_string(value); };
    const auto eventPart = [&] {
        return "loc=" + number(intent.location) + " dir=" + number(intent.direction) +
               " ext=" + number(intent.extent) + " event=" + number(intent.event);
    };
    switch (intent.kind) {
    case TmcKind::Single:
        return "TMC single " + eventPart();
    case TmcKind::First:
        return "TMC first " + eventPart();
    case TmcKind::Label2:
        return "TMC label2 len=" + number(intent.length);
    case TmcKind::Label9:
        return "TMC label9 event2=" + number(intent.event2);
    case TmcKind::Tuning:
        return "TMC tuning variant=" + number(intent.sequence);
    }
    return "TMC";
}

} // namespace kelvora
