#include "rds.h"

#include "calendar.h"

#include <algorithm>
#include <cstdio>

namespace kelvora {
namespace {

// Frequencies in 100 kHz units with what is broadcast there: PI code, PS name, programme type
// (IEC 62106: 10 pop music, 3 information), the network's transmitters and two RadioTexts,
// with German letters beyond ASCII in most.
constexpr std::array<Station, 4> kStations = {{
    {980,
     0xD392,
     "WDR2    ",
     10,
     {980, 992, 1000, 937, 897, 1012, 911},
     {ToG0("WDR 2 - Der Sound des Westens"),
      ToG0("WDR 2 Verkehr: A 3 Köln Richtung Oberhausen, 4 km Stau ab Kreuz")}},
    {1004,
     0xD391,
     "EINSLIVE",
     10,
     {1004, 1067, 1060, 1021, 1049, 1035, 1043},
     {ToG0("1LIVE - Hier spielt die Musik"),
      ToG0("1LIVE Plan B: die besten neuen Songs, jeden Abend ab 20 Uhr")}},
    {885,
     0xD395,
     "WDR5    ",
     3,
     {885, 889, 909, 913, 877, 881, 926},
     {ToG0("WDR 5 - Neugier genügt"),
      ToG0("WDR 5 Morgenecho: Nachrichten, Hintergründe und Gespräche")}},
    {1027,
     0xD3A1,
     "RADIONRW",
     10,
     {1027, 1045, 1073, 955, 968, 1079, 1041},
     {ToG0("radio NRW - Über 40 Lokalradios, mehr Abwechslung"),
      ToG0("radio NRW: Störung im ÖPNV, Kölner Straße gesperrt, Café offen")}},
}};

constexpr Station kDistantStation = {980,
                                     0x8203,
                                     "NPO 3FM ",
                                     10,
                                     {980, 920, 966, 1013, 1047, 884, 1078},
                                     {ToG0("NPO 3FM"), ToG0("NPO 3FM")}};

// Each PS name fills the four segments of group 0A, and each list starts with the tuned
// frequency and holds AF codes only (87.6 to 107.9 MHz).
constexpr bool StationFitsItsGroups(const Station& station) {
    bool fits = station.ps.size() == 8 && station.alternatives[0] == station.frequency;
    for (int frequency : station.alternatives) {
        fits = fits && frequency >= 876 && frequency <= 1079;
    }
    return fits;
}

constexpr bool StationsFitTheirGroups() {
    bool fit = StationFitsItsGroups(kDistantStation);
    for (const Station& station : kStations) {
        fit = fit && StationFitsItsGroups(station);
    }
    return fit;
}
static_assert(StationsFitTheirGroups());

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

// IEC 62106 AF codes: 1 to 204 for 87.6 to 107.9 MHz in 100 kHz steps; 224 + n opens a
// method A list of n frequencies. Pair 0 is the count and the first frequency, every later
// pair two frequencies.
std::uint16_t AlternativePair(const Station& station, int pair) {
    const auto code = [&](std::size_t index) { return station.alternatives[index] - 875; };
    if (pair == 0) {
        return static_cast<std::uint16_t>((224 + kAlternativeCount) << 8 | code(0));
    }
    const auto first = static_cast<std::size_t>(pair) * 2 - 1;
    return static_cast<std::uint16_t>(code(first) << 8 | code(first + 1));
}

// The character at that place of the RadioText as sent: IEC 62106 ends a shorter text with a
// carriage return; the rest of its last segment is blank.
char RadioTextCharacter(std::string_view text, std::size_t index) {
    if (index < text.size()) {
        return text[index];
    }
    return index == text.size() ? '\r' : ' ';
}

// The day, counted from 1970-01-01, that begins with the month's last Sunday; the month has
// 31 days.
std::int64_t LastSunday(std::int64_t year, int month) {
    const std::int64_t last = DayOfDate({year, month, 31});
    return last - Weekday(last);
}

// German local time ahead of UTC in half hours: 4 in summer time, from 01:00 UTC on the last
// Sunday of March to 01:00 UTC on the last Sunday of October (EU directive 2000/84/EC),
// otherwise 2.
int GermanOffsetHalfHours(std::int64_t utcSeconds) {
    constexpr std::int64_t kSwitchSecond = 3600;
    const std::int64_t year = DateOfDay(DaysSinceEpoch(utcSeconds)).year;
    const std::int64_t summerStart = LastSunday(year, 3) * kSecondsPerDay + kSwitchSecond;
    const std::int64_t summerEnd = LastSunday(year, 10) * kSecondsPerDay + kSwitchSecond;
    return utcSeconds >= summerStart && utcSeconds < summerEnd ? 4 : 2;
}

// ISO 14819-1 system information, the message of group 3A: bits 15..14 the variant.
// Variant 0: bits 11..6 the location table number; AFI (bit 5) set, the alternative
// frequencies carry the same service; mode (bit 4) 0, basic; scope bits 3..0 I N R U:
// national and regional messages.
// Variant 1: bits 13..12 the gap parameter, 0 (three groups); bits 11..6 the service
// identifier; bits 3..0 the location table country code.
std::uint16_t TmcSystemInformation(TmcSystemVariant variant) {
    const auto code = static_cast<std::uint16_t>(variant);
    if (variant == TmcSystemVariant::Service) {
        return static_cast<std::uint16_t>(code << 14 | (kTmcServiceId & 0x3F) << 6 |
                                          (kTmcTableCountry & 0x0F));
    }
    constexpr std::uint16_t kAfi = 1 << 5;
    constexpr std::uint16_t kNationalAndRegional = 1 << 2 | 1 << 1;
    return static_cast<std::uint16_t>(code << 14 | (kTmcLocationTableNumber & 0x3F) << 6 | kAfi |
                                      kNationalAndRegional);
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

const Station& NextStation(const Station& station) {
    const auto found = std::find_if(kStations.begin(), kStations.end(),
                                    [&](const Station& s) { return s.pi == station.pi; });
    return found == kStations.end() || found + 1 == kStations.end() ? kStations.front()
                                                                    : *(found + 1);
}

const Station& DistantStation() {
    return kDistantStation;
}

RdsGroup PsGroup(const Station& station, int segment, bool trafficAnnouncement) {
    constexpr int kTrafficAnnouncement = 1 << 4;
    constexpr int kMusic = 1 << 3;
    constexpr int kStereoDecoderBit = 3; // IEC 62106: DI segment 3 carries the stereo flag
    const int address = segment & 3;
    const int decoderInfo = address == kStereoDecoderBit ? 1 << 2 : 0;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(0, station) |
                                         (trafficAnnouncement ? kTrafficAnnouncement : 0) | kMusic |
                                         decoderInfo | address);
    group.c = AlternativePair(station, address);
    group.d = CharacterPair(station.ps, static_cast<std::size_t>(address) * 2);
    return group;
}

int RadioTextSegments(std::string_view text) {
    const std::size_t characters =
        text.size() < kLongestRadioText ? text.size() + 1 : kLongestRadioText;
    return static_cast<int>((characters + 3) / 4);
}

RdsGroup RadioTextGroup(const Station& station, std::string_view text, bool abFlag, int segment) {
    // IEC 62106 group 2A: block B bit 4 the text A/B flag, bits 3..0 the segment address;
    // blocks C and D two characters each.
    const int address = segment & 0x0F;
    const auto first = static_cast<std::size_t>(address) * 4;
    const std::array<char, 4> characters = {
        RadioTextCharacter(text, first), RadioTextCharacter(text, first + 1),
        RadioTextCharacter(text, first + 2), RadioTextCharacter(text, first + 3)};
    const std::string_view chunk(characters.data(), characters.size());
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(2, station) | (abFlag ? 1 << 4 : 0) | address);
    group.c = CharacterPair(chunk, 0);
    group.d = CharacterPair(chunk, 2);
    return group;
}

RdsGroup ClockTimeGroup(const Station& station, std::int64_t utcSeconds) {
    // IEC 62106: the Modified Julian Day counts from 1858-11-17, 40587 days before 1970-01-01.
    constexpr std::int64_t kMjdOfEpoch = 40587;
    const auto mjd = static_cast<std::uint32_t>(DaysSinceEpoch(utcSeconds) + kMjdOfEpoch);
    const std::int64_t second = SecondOfDay(utcSeconds);
    const auto hour = static_cast<std::uint32_t>(second / 3600);
    const auto minute = static_cast<std::uint32_t>(second / 60 % 60);
    const auto offset = static_cast<std::uint32_t>(GermanOffsetHalfHours(utcSeconds));
    // IEC 62106 group 4A: MJD bits 16..15 end block B; block C holds MJD bits 14..0 and the
    // hour's bit 4; block D the hour's bits 3..0, the minute, the offset's sign in bit 5
    // (0, ahead of UTC) and the offset in half hours in bits 4..0.
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(4, station) | (mjd >> 15 & 3));
    group.c = static_cast<std::uint16_t>((mjd & 0x7FFF) << 1 | hour >> 4);
    group.d = static_cast<std::uint16_t>((hour & 0x0F) << 12 | minute << 6 | (offset & 0x1F));
    return group;
}

RdsGroup TmcAnnouncementGroup(const Station& station, TmcSystemVariant variant) {
    // IEC 62106 group 3A: block B bits 4..1 the application's group type, bit 0 its version
    // (8A: 8, A); block D the application identification, 0xCD46 for RDS-TMC (ALERT-C).
    constexpr std::uint16_t kApplicationGroup8A = 8 << 1;
    constexpr std::uint16_t kTmcAid = 0xCD46;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(3, station) | kApplicationGroup8A);
    group.c = TmcSystemInformation(variant);
    group.d = kTmcAid;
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
    case TmcKind::Free:
        group.b |= intent.sequence & 7;
        group.c = static_cast<std::uint16_t>(SubsequentHead(intent, 0) | (intent.content >> 16));
        group.d = static_cast<std::uint16_t>(intent.content & 0xFFFF);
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
    case TmcKind::Free: {
        std::array<char, 8> bits{};
        std::snprintf(bits.data(), bits.size(), "%07X", intent.content & 0xFFFFFFF);
        return "TMC free bits=" + std::string(bits.data());
    }
    case TmcKind::Tuning:
        return "TMC tuning variant=" + number(intent.sequence);
    }
    return "TMC";
}

std::vector<std::uint32_t> TmcFreeFormat(std::span<const TmcField> fields) {
    // ISO 14819-1: the size of each label's field in bits; labels 14 and 15 have none.
    constexpr std::array<int, 16> kFieldBits = {3, 3,  5,  5,  5,  8,  8, 8,
                                                8, 11, 16, 16, 16, 16, 0, 0};
    constexpr int kBitsPerGroup = 28;
    std::vector<std::uint32_t> groups(1, 0);
    int used = 0;
    const auto put = [&](std::uint32_t value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            if (used == kBitsPerGroup) {
                groups.push_back(0);
                used = 0;
            }
            groups.back() |= (value >> bit & 1) << (kBitsPerGroup - 1 - used);
            ++used;
        }
    };
    for (const TmcField& field : fields) {
        put(field.label & 0x0F, 4);
        put(field.value, kFieldBits[field.label & 0x0F]);
    }
    return groups;
}

} // namespace kelvora
