#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// One RDS group: PI code (block A) and the information words of blocks B, C and D.
struct RdsGroup {
    std::uint16_t pi = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint16_t d = 0;
};

inline constexpr std::uint8_t kFrameDelimiter = 0x3F;
inline constexpr std::size_t kGroupFrameSize = 10;

// The receiver's frame of a group: 0x3F, PI, B, C, D (each high byte first), 0x3F.
[[nodiscard]] std::array<std::uint8_t, kGroupFrameSize> GroupFrame(const RdsGroup& group);

// Seven frequencies give an IEC 62106 method A list of four pairs: the count and the first
// frequency, then two frequencies a pair.
inline constexpr std::size_t kAlternativeCount = 7;

// IEC 62106 group 2A carries at most 64 characters of RadioText.
inline constexpr std::size_t kLongestRadioText = 64;

// A RadioText as RDS sends it: one byte a character of the IEC 62106 Annex E basic code
// table G0.
struct G0Text {
    std::array<char, kLongestRadioText> bytes{};
    std::size_t size = 0;

    [[nodiscard]] constexpr std::string_view View() const { return {bytes.data(), size}; }
};

namespace g0 {

// The few characters beyond ASCII the stations send, with their IEC 62106 Annex E G0 codes.
struct Letter {
    char32_t codePoint;
    std::uint8_t code;
};
inline constexpr std::array<Letter, 8> kLetters = {{
    {U'\u00E4', 0x91}, // ä
    {U'\u00F6', 0x97}, // ö
    {U'\u00FC', 0x99}, // ü
    {U'\u00DF', 0x8D}, // ß
    {U'\u00C4', 0xD1}, // Ä
    {U'\u00D6', 0xD7}, // Ö
    {U'\u00DC', 0xD9}, // Ü
    {U'\u00E9', 0x82}, // é
}};

// Reads one UTF-8 character of at most two bytes at `at` and moves past it.
consteval char32_t NextCodePoint(std::string_view utf8, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(utf8[at++]);
    if (lead < 0x80) {
        return lead;
    }
    if ((lead & 0xE0) != 0xC0 || at == utf8.size()) {
        throw "not a character of the G0 table";
    }
    const auto trail = static_cast<unsigned char>(utf8[at++]);
    return static_cast<char32_t>((lead & 0x1F) << 6 | (trail & 0x3F));
}

// The G0 byte of one character. G0 agrees with ASCII from 0x20 to 0x7D but at 0x24, 0x5E
// and 0x60, which are other signs there, so those are refused with the rest.
consteval char CodeOf(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint <= 0x7D && codePoint != '$' && codePoint != '^' &&
        codePoint != '`') {
        return static_cast<char>(codePoint);
    }
    for (const Letter& letter : kLetters) {
        if (letter.codePoint == codePoint) {
            return static_cast<char>(letter.code);
        }
    }
    throw "not a character of the G0 table";
}

// Adds the G0 bytes of a text written as UTF-8.
consteval void Append(G0Text& text, std::string_view utf8) {
    for (std::size_t at = 0; at < utf8.size();) {
        if (text.size == kLongestRadioText) {
            throw "longer than a RadioText";
        }
        text.bytes[text.size++] = CodeOf(NextCodePoint(utf8, at));
    }
}

} // namespace g0

// The G0 bytes of a text written as UTF-8; a character outside the table above, or a text
// longer than 64 characters, does not compile.
consteval G0Text ToG0(std::string_view utf8) {
    G0Text text;
    g0::Append(text, utf8);
    return text;
}

// A RadioText Plus tag (RT+, the open data application 4BD7 of IEC 62106): characters start
// to start + length - 1 of the RadioText.
struct TextTag {
    std::uint8_t start = 0;
    std::uint8_t length = 0;
};

// A RadioText naming the song on air, "Jetzt: <title> von <artist>", with the RT+ tags of
// its title and artist.
struct NowPlaying {
    G0Text text;
    TextTag title;
    TextTag artist;

    [[nodiscard]] constexpr std::string_view View() const { return text.View(); }
};

namespace g0 {

// Adds a text as Append() does and returns its tag.
consteval TextTag AppendTagged(G0Text& text, std::string_view utf8) {
    const std::size_t start = text.size;
    Append(text, utf8);
    return {static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(text.size - start)};
}

} // namespace g0

// RT+ gives the first tag of a group a length of up to 64 characters and the second, the
// artist here, one of up to 32; a longer artist, or a text beyond 64 characters, does not
// compile.
consteval NowPlaying NowPlayingText(std::string_view title, std::string_view artist) {
    NowPlaying item;
    g0::Append(item.text, "Jetzt: ");
    item.title = g0::AppendTagged(item.text, title);
    g0::Append(item.text, " von ");
    item.artist = g0::AppendTagged(item.text, artist);
    if (item.title.length == 0 || item.artist.length == 0 || item.artist.length > 32) {
        throw "not a title and an artist RT+ can tag";
    }
    return item;
}

// IEC 62106 group 15A carries at most 32 bytes of long PS name.
inline constexpr std::size_t kLongestLongPs = 32;

struct Station {
    int frequency = 0; // 100 kHz units, 980 is 98.0 MHz
    std::uint16_t pi = 0;
    std::string_view ps; // programme service name, exactly eight characters
    std::uint8_t pty = 0;
    // The frequencies of the station's transmitters, 100 kHz units, the tuned one first.
    std::array<int, kAlternativeCount> alternatives{};
    // Two RadioTexts naming the songs on air, sent in turn.
    std::array<NowPlaying, 2> radioTexts{};
    // The programme type name (PTYN) of IEC 62106 group 10A, exactly eight characters.
    G0Text ptyName{};
    // The long PS name of IEC 62106 group 15A in UTF-8, at most 32 bytes.
    std::string_view longPs{};
};

[[nodiscard]] std::span<const Station> Stations();
// The station on that frequency, or nullptr where nothing is received.
[[nodiscard]] const Station* FindStation(int frequency);
// The station after this one in Stations(), the first after the last: what a tuner hears
// once it has been retuned away from the station.
[[nodiscard]] const Station& NextStation(const Station& station);
// A station across the border on the same frequency, heard now and then for a single group
// when the wanted station fades: PI 82 03 (IEC 62106 country code 8, national coverage).
[[nodiscard]] const Station& DistantStation();

// A traffic announcement lasting 30 s from `from` seconds into every tenth minute.
[[nodiscard]] bool TrafficAnnouncementOn(std::int64_t utcSeconds, std::int64_t from);

// IEC 62106 group 0A, carrying characters 2 * segment and 2 * segment + 1 of the PS name,
// pair number `segment` of the alternative frequencies and the segment's decoder
// identification bit (stereo and dynamic PTY set); TA set while a traffic announcement is on
// air.
[[nodiscard]] RdsGroup PsGroup(const Station& station, int segment, bool trafficAnnouncement);

// IEC 62106 group 1A block C variants: 0 with the extended country code, 3 with the language.
enum class SlowLabel : std::uint8_t { CountryCode = 0, Language = 3 };

// IEC 62106 extended country code E0, which with the PI codes' country D names Germany, and
// language code 08, German.
inline constexpr std::uint8_t kGermanyEcc = 0xE0;
inline constexpr std::uint16_t kGermanLanguage = 0x08;

// IEC 62106 group 1A: the slow labelling code of that variant, and the programme item number
// of the programme item on air at that time. An item begins every quarter of an hour; the
// number is its start as programme guides print it, in German local time.
[[nodiscard]] RdsGroup ProgrammeItemGroup(const Station& station, SlowLabel label,
                                          std::int64_t utcSeconds);

// IEC 62106 group 10A with characters 4 * segment to 4 * segment + 3 of the PTYN.
[[nodiscard]] RdsGroup PtyNameGroup(const Station& station, int segment);

// How many groups 15A carry the long PS name: four bytes each, and a name shorter than 32
// bytes ends with a carriage return.
[[nodiscard]] int LongPsSegments(std::string_view utf8);
// IEC 62106 group 15A with bytes 4 * segment to 4 * segment + 3 of the long PS name.
[[nodiscard]] RdsGroup LongPsGroup(const Station& station, int segment);

// IEC 62106 group 3A announcing RT+ (AID 4BD7) in groups 11A.
[[nodiscard]] RdsGroup RtPlusAnnouncementGroup(const Station& station);
// Group 11A with the RT+ tags of the item's title (content type 1, ITEM.TITLE) and artist
// (4, ITEM.ARTIST), item running set; the item toggle changes with each new item.
[[nodiscard]] RdsGroup RtPlusGroup(const Station& station, const NowPlaying& item, bool itemToggle);

// Another programme service of the same broadcaster, which IEC 62106 groups 14A and 14B
// (enhanced other networks, EON) describe.
struct OtherNetwork {
    std::uint16_t pi = 0;
    std::string_view ps; // exactly eight characters
    std::uint8_t pty = 0;
    bool tp = false;
    // Its transmitters' frequencies in 100 kHz units, in an IEC 62106 method A list.
    std::array<int, 3> alternatives{};
    // Its traffic announcements, 30 s from so many seconds into every tenth minute.
    std::optional<std::int64_t> announcementsFrom;
};

[[nodiscard]] std::span<const OtherNetwork> OtherNetworks();
[[nodiscard]] bool AnnouncementOn(const OtherNetwork& network, std::int64_t utcSeconds);

// The groups 14A that tell all of another network, one piece each: pieces 0 to 3 the PS
// segments (variants 0 to 3), 4 and 5 the two pairs of alternative frequencies (variant 4),
// kEonPtyAndTa its PTY and TA (variant 13).
inline constexpr int kEonPtyAndTa = 6;
inline constexpr int kEonPieces = 7;
[[nodiscard]] RdsGroup EonGroup(const Station& station, const OtherNetwork& network, int piece,
                                std::int64_t utcSeconds);
// IEC 62106 group 14B: the other network's TP and TA, sent while it announces traffic.
[[nodiscard]] RdsGroup EonTrafficGroup(const Station& station, const OtherNetwork& network,
                                       std::int64_t utcSeconds);

// How many groups 2A carry the text: four characters each, and a text shorter than 64
// characters ends with a carriage return.
[[nodiscard]] int RadioTextSegments(std::string_view text);
// IEC 62106 group 2A with characters 4 * segment to 4 * segment + 3 of the text.
[[nodiscard]] RdsGroup RadioTextGroup(const Station& station, std::string_view text, bool abFlag,
                                      int segment);

// IEC 62106 group 4A: the date and UTC hour and minute of that time, and the offset of
// German local time (CET, CEST in summer) from UTC.
[[nodiscard]] RdsGroup ClockTimeGroup(const Station& station, std::int64_t utcSeconds);

// The TMC service the stations carry, as ISO 14819-1 names it in six bits each: location
// table number 1, the German table the A 3 belongs to, and a service identifier of its own.
inline constexpr std::uint8_t kTmcLocationTableNumber = 1;
inline constexpr std::uint8_t kTmcServiceId = 5;
// ISO 14819-1 location table country code: the RDS country code of Germany, D, the first
// digit of the stations' PI codes.
inline constexpr std::uint8_t kTmcTableCountry = 0xD;

// ISO 14819-1 system information of a group 3A, in two variants that a station alternates:
// 0 with the location table number and the scope of the messages, 1 with the service
// identifier and the table's country code.
enum class TmcSystemVariant : std::uint8_t { TableAndScope = 0, Service = 1 };

// IEC 62106 group 3A announcing the open data application RDS-TMC (ALERT-C) in groups 8A,
// with one variant of the system information in block C.
[[nodiscard]] RdsGroup TmcAnnouncementGroup(const Station& station, TmcSystemVariant variant);

// What a group 8A carries, in the ISO 14819-1 (ALERT-C) terms the receiving end decodes.
enum class TmcKind : std::uint8_t {
    Single, // single-group message
    First,  // first group of a multi-group message
    Label2, // subsequent group whose first label is 2, length of route affected
    Label9, // subsequent group whose first label is 9, additional event
    Tuning, // tuning information
    Free,   // subsequent group with 28 bits of packed optional content, TmcFreeFormat()
};

struct TmcIntent {
    TmcKind kind = TmcKind::Single;
    std::uint16_t location = 0; // Single, First
    std::uint8_t direction = 0; // Single, First: 0 or 1
    std::uint8_t extent = 0;    // Single, First: 0 to 7
    std::uint16_t event = 0;    // Single, First: 0 to 2047
    std::uint8_t length = 0;    // Label2: 0 to 31
    std::uint16_t event2 = 0;   // Label9: 0 to 2047
    std::uint8_t sequence = 0;  // duration and persistence (Single), continuity index
                                // (First, Label2, Label9), variant (Tuning)
    bool secondGroup = false;   // Label2, Label9: the group right after the first group
    std::uint8_t remaining = 0; // Label2, Label9, Free: subsequent groups still to follow
    std::uint32_t content = 0;  // Free: block C bits 11..0 and block D
};

// One field of ISO 14819-1 optional content: a 4-bit label (0 duration, 2 length of route,
// 3 speed limit, 4 5-bit quantifier, 7 start time, 8 stop time, 9 additional event,
// 10 diversion route ...) and its value.
struct TmcField {
    std::uint8_t label = 0;
    std::uint16_t value = 0;
};

// ISO 14819-1 optional content packed label by label into the 28 bits that each subsequent
// group carries, the last group filled up with zeros.
[[nodiscard]] std::vector<std::uint32_t> TmcFreeFormat(std::span<const TmcField> fields);

// The group 8A of the station that carries intent.
[[nodiscard]] RdsGroup TmcGroup(const Station& station, const TmcIntent& intent);

// One trace line: "TMC single loc=… dir=… ext=… event=…", "TMC first …", "TMC label2 len=…",
// "TMC label9 event2=…", "TMC free bits=HHHHHHH" (28 bits in hexadecimal) or
// "TMC tuning variant=…".
[[nodiscard]] std::string DescribeTmc(const TmcIntent& intent);

} // namespace kelvora
