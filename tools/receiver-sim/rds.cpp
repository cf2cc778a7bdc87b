#include "rds.h"

#include "calendar.h"

#include <algorithm>
#include <cstdio>

namespace kelvora {
namespace {

// Frequencies in 100 kHz units with what is broadcast there: PI code, PS name, programme type
// (IEC 62106: 10 pop music, 3 information), the network's transmitters, two RadioTexts naming
// songs, with German letters beyond ASCII in most, the PTYN and the long PS name.
constexpr std::array<Station, 4> kStations = {{
    {980,
     0xD392,
     "WDR2    ",
     10,
     {980, 992, 1000, 937, 897, 1012, 911},
     {NowPlayingText("Sommer am Rhein", "Die Westwinde"),
      NowPlayingText("Die Lichter von Köln bei Nacht", "Marie Stein & Freunde")},
     ToG0("Popmusik"),
     "Kelvora Verkehrsfunk Köln"},
    {1004,
     0xD391,
     "EINSLIVE",
     10,
     {1004, 1067, 1060, 1021, 1049, 1035, 1043},
     {NowPlayingText("Neon Nights", "The Midnight Drive"),
      NowPlayingText("Zurück nach Hause", "Lina K")},
     ToG0("Charts  "),
     "1LIVE – Hier spielt die Musik"},
    {885,
     0xD395,
     "WDR5    ",
     3,
     {885, 889, 909, 913, 877, 881, 926},
     {NowPlayingText("Grün ist die Hoffnung", "Anna Berg"),
      NowPlayingText("Träume über dem Fluss", "Lena Vogt")},
     ToG0("Wissen  "),
     "WDR 5 – Neugier genügt"},
    {1027,
     0xD3A1,
     "RADIONRW",
     10,
     {1027, 1045, 1073, 955, 968, 1079, 1041},
     {NowPlayingText("Überall Licht", "Max Adler"),
      NowPlayingText("Straßencafé am Ring", "Ömer und die Kölner")},
     ToG0("Lokales "),
     "radio NRW: Über 40 Lokalradios!"},
}};

// Heard for a single group 0A now and then: nothing else of it is needed.
constexpr Station kDistantStation = {.frequency = 980,
                                     .pi = 0x8203,
                                     .ps = "NPO 3FM ",
                                     .pty = 10,
                                     .alternatives = {980, 920, 966, 1013, 1047, 884, 1078}};

// The other programmes every station here describes in EON groups: WDR 3 (PTY 14, serious
// classical) without traffic information, and WDR 4 (PTY 22, oldies) with traffic
// announcements two minutes after the tuned station's.
constexpr std::array<OtherNetwork, 2> kOtherNetworks = {{
    {0xD393, "WDR 3   ", 14, false, {931, 959, 974}, std::nullopt},
    {0xD394, "WDR 4   ", 22, true, {901, 1016, 949}, 120},
}};

// IEC 62106 AF codes cover 87.6 to 107.9 MHz.
constexpr bool IsAfFrequency(int frequency) {
    return frequency >= 876 && frequency <= 1079;
}

// Each PS name fills the four segments of group 0A, and each list starts with the tuned
// frequency and holds AF codes only.
constexpr bool StationFitsItsGroups(const Station& station) {
    bool fits = station.ps.size() == 8 && station.alternatives[0] == station.frequency;
    for (int frequency : station.alternatives) {
        fits = fits && IsAfFrequency(frequency);
    }
    return fits;
}

// Beyond that the tuned stations' PTYN fills the two segments of group 10A, and their long PS
// name at most the eight of group 15A.
constexpr bool StationsFitTheirGroups() {
    bool fit = StationFitsItsGroups(kDistantStation);
    for (const Station& station : kStations) {
        fit = fit && StationFitsItsGroups(station) && station.ptyName.size == 8 &&
              station.longPs.size() <= kLongestLongPs;
    }
    for (const OtherNetwork& network : kOtherNetworks) {
        fit = fit && network.ps.size() == 8;
        for (int frequency : network.alternatives) {
            fit = fit && IsAfFrequency(frequency);
        }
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
// pair two frequencies; an odd count fills the pairs exactly.
std::uint16_t AlternativePair(std::span<const int> frequencies, int pair) {
    const auto code = [&](std::size_t index) { return frequencies[index] - 875; };
    if (pair == 0) {
        return static_cast<std::uint16_t>((224 + frequencies.size()) << 8 | code(0));
    }
    const auto first = static_cast<std::size_t>(pair) * 2 - 1;
    return static_cast<std::uint16_t>(code(first) << 8 | code(first + 1));
}

static_assert(kAlternativeCount % 2 == 1 &&
                  std::tuple_size_v<decltype(OtherNetwork::alternatives)> % 2 == 1,
              "method A lists of an odd count, no filler code needed");

// The byte at that place of a text as sent in segments: IEC 62106 ends a text shorter than
// its group type holds with a carriage return; the rest of its last segment is blank.
char SegmentByte(std::string_view text, std::size_t index) {
    if (index < text.size()) {
        return text[index];
    }
    return index == text.size() ? '\r' : ' ';
}

// The four bytes of segment `address` of a text, in blocks C and D.
void PutSegment(RdsGroup& group, std::string_view text, int address) {
    const auto first = static_cast<std::size_t>(address) * 4;
    const std::array<char, 4> bytes = {SegmentByte(text, first), SegmentByte(text, first + 1),
                                       SegmentByte(text, first + 2), SegmentByte(text, first + 3)};
    const std::string_view chunk(bytes.data(), bytes.size());
    group.c = CharacterPair(chunk, 0);
    group.d = CharacterPair(chunk, 2);
}

// Segments of four bytes that a text takes, with its closing carriage return when it is
// shorter than `longest`.
int SegmentsOf(std::string_view text, std::size_t longest) {
    const std::size_t bytes = text.size() < longest ? text.size() + 1 : longest;
    return static_cast<int>((bytes + 3) / 4);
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

// IEC 62106 programme item number of the item that began at the last quarter hour of German
// local time: the day of the month in bits 15..11, the hour in bits 10..6, the minute in bits
// 5..0.
std::uint16_t ProgrammeItemNumber(std::int64_t utcSeconds) {
    const std::int64_t local = utcSeconds + std::int64_t{GermanOffsetHalfHours(utcSeconds)} * 1800;
    const std::int64_t second = SecondOfDay(local);
    const auto day = static_cast<std::uint16_t>(DateOfDay(DaysSinceEpoch(local)).day);
    const auto hour = static_cast<std::uint16_t>(second / 3600);
    const auto minute = static_cast<std::uint16_t>(second / 60 % 60 / 15 * 15);
    return static_cast<std::uint16_t>(day << 11 | hour << 6 | minute);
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

bool TrafficAnnouncementOn(std::int64_t utcSeconds, std::int64_t from) {
    constexpr std::int64_t kEvery = 600;
    constexpr std::int64_t kLasting = 30;
    return ((utcSeconds - from) % kEvery + kEvery) % kEvery < kLasting;
}

RdsGroup PsGroup(const Station& station, int segment, bool trafficAnnouncement) {
    constexpr int kTrafficAnnouncement = 1 << 4;
    constexpr int kMusic = 1 << 3;
    // IEC 62106 decoder identification: segment 0 carries d3 (dynamic PTY), 1 d2 (compressed),
    // 2 d1 (artificial head), 3 d0 (stereo), each in block B bit 2.
    constexpr std::array<bool, 4> kDecoderInfo = {true, false, false, true};
    const int address = segment & 3;
    const int decoderInfo = kDecoderInfo[static_cast<std::size_t>(address)] ? 1 << 2 : 0;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(0, station) |
                                         (trafficAnnouncement ? kTrafficAnnouncement : 0) | kMusic |
                                         decoderInfo | address);
    group.c = AlternativePair(station.alternatives, address);
    group.d = CharacterPair(station.ps, static_cast<std::size_t>(address) * 2);
    return group;
}

int RadioTextSegments(std::string_view text) {
    return SegmentsOf(text, kLongestRadioText);
}

RdsGroup RadioTextGroup(const Station& station, std::string_view text, bool abFlag, int segment) {
    // IEC 62106 group 2A: block B bit 4 the text A/B flag, bits 3..0 the segment address;
    // blocks C and D two characters each.
    const int address = segment & 0x0F;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(2, station) | (abFlag ? 1 << 4 : 0) | address);
    PutSegment(group, text, address);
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

RdsGroup ProgrammeItemGroup(const Station& station, SlowLabel label, std::int64_t utcSeconds) {
    // IEC 62106 group 1A: block B bits 4..0 the radio paging codes, none here; block C bit 15
    // the linkage actuator (clear), bits 14..12 the variant, then in variant 0 the paging
    // operator code (none) and the ECC in bits 7..0, in variant 3 the language in bits 11..0.
    const auto variant = static_cast<std::uint16_t>(label);
    const std::uint16_t code = label == SlowLabel::Language ? kGermanLanguage : kGermanyEcc;
    RdsGroup group;
    group.pi = station.pi;
    group.b = BlockBHead(1, station);
    group.c = static_cast<std::uint16_t>(variant << 12 | code);
    group.d = ProgrammeItemNumber(utcSeconds);
    return group;
}

RdsGroup PtyNameGroup(const Station& station, int segment) {
    // IEC 62106 group 10A: block B bit 4 the A/B flag, which would change with the name and
    // stays clear, bit 0 the segment address; blocks C and D two characters each.
    const int address = segment & 1;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(10, station) | address);
    PutSegment(group, station.ptyName.View(), address);
    return group;
}

int LongPsSegments(std::string_view utf8) {
    return SegmentsOf(utf8, kLongestLongPs);
}

RdsGroup LongPsGroup(const Station& station, int segment) {
    // IEC 62106 group 15A: block B bits 2..0 the segment address; blocks C and D four bytes of
    // UTF-8.
    const int address = segment & 7;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(15, station) | address);
    PutSegment(group, station.longPs, address);
    return group;
}

RdsGroup RtPlusAnnouncementGroup(const Station& station) {
    // IEC 62106 group 3A: the application's group type in block B bits 4..1 and its version in
    // bit 0 (11A: 11, A); block C the RT+ message, all clear: no CB flag, no server control
    // bits, template 0; block D the application identification.
    constexpr std::uint16_t kApplicationGroup11A = 11 << 1;
    constexpr std::uint16_t kRtPlusAid = 0x4BD7;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(3, station) | kApplicationGroup11A);
    group.c = 0;
    group.d = kRtPlusAid;
    return group;
}

RdsGroup RtPlusGroup(const Station& station, const NowPlaying& item, bool itemToggle) {
    // RT+ group: block B bit 4 the item toggle, bit 3 item running, bits 2..0 the first tag's
    // content type, bits 5..3; block C its bits 2..0, then the first tag's start (6 bits) and
    // length - 1 (6 bits), and bit 5 of the second tag's content type; block D the rest of
    // that content type (5 bits), the second tag's start (6 bits) and length - 1 (5 bits).
    constexpr std::uint16_t kItemTitle = 1;
    constexpr std::uint16_t kItemArtist = 4;
    constexpr std::uint16_t kItemRunning = 1 << 3;
    const TextTag& title = item.title;
    const TextTag& artist = item.artist;
    RdsGroup group;
    group.pi = station.pi;
    group.b = static_cast<std::uint16_t>(BlockBHead(11, station) | (itemToggle ? 1 << 4 : 0) |
                                         kItemRunning | kItemTitle >> 3);
    group.c = static_cast<std::uint16_t>((kItemTitle & 7) << 13 | (title.start & 0x3F) << 7 |
                                         ((title.length - 1) & 0x3F) << 1 | kItemArtist >> 5);
    group.d = static_cast<std::uint16_t>((kItemArtist & 0x1F) << 11 | (artist.start & 0x3F) << 5 |
                                         ((artist.length - 1) & 0x1F));
    return group;
}

std::span<const OtherNetwork> OtherNetworks() {
    return kOtherNetworks;
}

bool AnnouncementOn(const OtherNetwork& network, std::int64_t utcSeconds) {
    return network.announcementsFrom &&
           TrafficAnnouncementOn(utcSeconds, *network.announcementsFrom);
}

RdsGroup EonGroup(const Station& station, const OtherNetwork& network, int piece,
                  std::int64_t utcSeconds) {
    // IEC 62106 group 14A: block B bit 4 TP of the other network, bits 3..0 the variant;
    // block C the variant's information; block D the other network's PI code.
    constexpr int kAfVariant = 4;
    constexpr int kPtyVariant = 13;
    const int variant = piece < 4 ? piece : piece < 6 ? kAfVariant : kPtyVariant;
    RdsGroup group;
    group.pi = station.pi;
    group.b =
        static_cast<std::uint16_t>(BlockBHead(14, station) | (network.tp ? 1 << 4 : 0) | variant);
    if (variant < kAfVariant) {
        group.c = CharacterPair(network.ps, static_cast<std::size_t>(variant) * 2);
    } else if (variant == kAfVariant) {
        group.c = AlternativePair(network.alternatives, piece - 4);
    } else {
        // Variant 13: PTY in bits 15..11, TA in bit 0.
        group.c = static_cast<std::uint16_t>((network.pty & 0x1F) << 11 |
                                             (AnnouncementOn(network, utcSeconds) ? 1 : 0));
    }
    group.d = network.pi;
    return group;
}

RdsGroup EonTrafficGroup(const Station& station, const OtherNetwork& network,
                         std::int64_t utcSeconds) {
    // IEC 62106 group 14B: version B (block B bit 11) with the PI code again in block C; block
    // B bit 4 TP and bit 3 TA of the other network; block D its PI code.
    constexpr std::uint16_t kVersionB = 1 << 11;
    RdsGroup group;
    group.pi = station.pi;
    group.b =
        static_cast<std::uint16_t>(BlockBHead(14, station) | kVersionB | (network.tp ? 1 << 4 : 0) |
                                   (AnnouncementOn(network, utcSeconds) ? 1 << 3 : 0));
    group.c = station.pi;
    group.d = network.pi;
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
