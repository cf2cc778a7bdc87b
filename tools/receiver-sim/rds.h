#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

struct Station {
    int frequency = 0; // 100 kHz units, 980 is 98.0 MHz
    std::uint16_t pi = 0;
    std::string_view ps; // programme service name, exactly eight characters
    std::uint8_t pty = 0;
};

[[nodiscard]] std::span<const Station> Stations();
// The station on that frequency, or nullptr where nothing is received.
[[nodiscard]] const Station* FindStation(int frequency);

// IEC 62106 group 0A, carrying characters 2 * segment and 2 * segment + 1 of the PS name.
[[nodiscard]] RdsGroup PsGroup(const Station& station, int segment);

// What a group 8A carries, in the ISO 14819-1 (ALERT-C) terms the receiving end decodes.
enum class TmcKind : std::uint8_t {
    Single, // single-group message
    First,  // first group of a multi-group message
    Label2, // subsequent group whose first label is 2, length of route affected
    Label9, // subsequent group whose first label is 9, additional event
    Tuning, // tuning information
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
    std::uint8_t remaining = 0; // Label2, Label9: subsequent groups still to follow
};

// The group 8A of the station that carries intent.
[[nodiscard]] RdsGroup TmcGroup(const Station& station, const TmcIntent& intent);

// One trace line: "TMC single loc=… dir=… ext=… event=…", "TMC first …", "TMC label2 len=…",
// "TMC label9 event2=…" or "TMC tuning variant=…".
[[nodiscard]] std::string DescribeTmc(const TmcIntent& intent);

} // namespace kelvora
