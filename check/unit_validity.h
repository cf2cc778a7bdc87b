#pragma once

// Whether a unit that the stream splitter handed on is what a sound receiver sends: an NMEA
// 0183 sentence, or one of the receiver's two kinds of frame. The window's own statistics
// count only five sentence types; a check counts every line and frame.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelvora::check {

// The sentence types counted one by one, in the order of PortFigures::sentences.
inline constexpr std::array<std::string_view, 7> kSentenceNames = {"GGA", "GSA", "GSV", "RMC",
                                                                   "VTG", "GLL", "ZDA"};
inline constexpr std::size_t kGsvIndex = 2;
static_assert(kSentenceNames[kGsvIndex] == "GSV");

enum class LineKind : std::uint8_t {
    Good,    // a sentence with a correct checksum
    Bad,     // it looks like a sentence, but its checksum is wrong or missing, or it is malformed
    Invalid, // no NMEA sentence at all: noise, binary bytes, a blank line
};

struct LineVerdict {
    LineKind kind = LineKind::Invalid;
    std::optional<std::size_t> type; // index in kSentenceNames, for a sentence of those types
};

// Judges one line as the splitter gives it, ending in CR LF.
//
// NMEA 0183: a sentence begins with "$" (or "!" for encapsulated data) and its address field:
// a two-character talker and a three-character formatter ("GPGGA"), or "P" and a
// manufacturer's mnemonic and type for a proprietary one ("PSRF103"), upper-case letters and
// digits up to the first "," or "*". A line that does not begin so is Invalid. A sentence is
// Good when it ends in "*" and two hexadecimal digits that equal the exclusive or of the bytes
// between the "$" and the "*", and those bytes are printable ASCII without the reserved "$",
// "!" and "*". The checksum is required: NMEA 0183 makes it mandatory since version 3.0, and
// the receivers this tool checks always send it. Anything else is Bad.
[[nodiscard]] LineVerdict JudgeLine(std::span<const std::uint8_t> line);

// A frame the receiver sends, delimiters included: an RDS group (0x3F, blocks A to D, 0x3F)
// or the answer to a five-byte command (0x3F, "A", 0x06 done or 0x15 refused, the command
// beginning with 0xFF, tuned frequency, state flags, 0x3F). The splitter takes any other run
// of ten or more bytes between two 0x3F for a frame too; those are not valid.
[[nodiscard]] bool IsValidFrame(std::span<const std::uint8_t> frame);

} // namespace kelvora::check
