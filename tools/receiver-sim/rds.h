#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

} // namespace g0

// The G0 bytes of a text written as UTF-8; a character outside the table above, or a text
// longer than 64 characters, does not compile.
consteval G0Text ToG0(std::string_view utf8) {
    G0Text text;
    for (std::size_t at = 0; at < utf8.size();) {
        if (text.size == kLongestRadioText) {
            throw "longer than a RadioText";
        }
        text.bytes[text.size++] = g0::CodeOf(g0::NextCodePoint(utf8, at));
    }
    return text;
}

struct Station {
    int frequency = 0; // 100 kHz units, 980 is 98.0 MHz
    std::uint16_t pi = 0;
    std::string_view ps; // programme service name, exactly eight characters
    std::uint8_t pty = 0;
    // The frequencies of the station's transmitters, 100 kHz units, the tuned one first.
    std::array<int, kAlternativeCount> alternatives{};
    // Two RadioTexts, sent in turn.
    std::array<G0Text, 2> radioTexts;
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

// IEC 62106 group 0A, carrying characters 2 * segment and 2 * segment + 1 of the PS name and
// pair number `segment` of the alternative frequencies; TA set while a traffic announcement
// is on air.
[[nodiscard]] RdsGroup PsGroup(const Station& station, int segment, bool trafficAnnouncement);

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
