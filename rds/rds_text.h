#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvora::rds {

inline constexpr std::uint8_t kSpace = 0x20;

// A text that arrives in numbered segments of a few characters, as RadioText does
// (IEC 62106). It holds the bytes as received, in the RDS character set; a position whose
// segment has not arrived since the text started over holds a space. A segment that arrives
// with other characters than it had makes the text start over from it.
template <std::size_t Length, std::size_t SegmentLength> class SegmentedText {
public:
    static constexpr std::size_t kSegments = Length / SegmentLength;
    static_assert(Length % SegmentLength == 0 && kSegments < 32);

    using Chars = std::array<std::uint8_t, Length>;

    // Stores segment 0..kSegments-1; false when it arrived again with the characters it had.
    bool Store(std::size_t segment, std::span<const std::uint8_t, SegmentLength> chars) {
        assert(segment < kSegments);
        const auto at = chars_.begin() + static_cast<std::ptrdiff_t>(segment * SegmentLength);
        const std::uint32_t bit = 1U << segment;
        if ((received_ & bit) != 0) {
            if (std::equal(chars.begin(), chars.end(), at)) {
                return false;
            }
            Clear();
        }
        std::copy(chars.begin(), chars.end(), at);
        received_ |= bit;
        return true;
    }

    void Clear() {
        chars_ = Blank();
        received_ = 0;
    }

    [[nodiscard]] const Chars& Text() const { return chars_; }
    // Bit n set: segment n has arrived since the text started over.
    [[nodiscard]] std::uint32_t ReceivedMask() const { return received_; }
    // Whether every segment holding one of the positions 0..last has arrived.
    [[nodiscard]] bool AllReceivedUpTo(std::size_t last) const {
        const std::uint32_t needed = (2U << (std::min(last, Length - 1) / SegmentLength)) - 1;
        return (received_ & needed) == needed;
    }

private:
    static constexpr Chars Blank() {
        Chars blank{};
        blank.fill(kSpace);
        return blank;
    }

    Chars chars_ = Blank();
    std::uint32_t received_ = 0;
};

// IEC 62106 groups 0A and 0B: the programme service name, 8 characters in 4 segments of 2.
inline constexpr std::size_t kPsLength = 8;
inline constexpr std::size_t kPsSegmentLength = 2;

// The programme service name, segment by segment. A segment's first arrival is taken as it
// is, and the name is known once all four have arrived. A segment that later arrives with
// other characters is pending: the name keeps the characters it had until the new ones arrive
// twice in a row (or the old ones come back, which drops the pending ones). So one corrupted
// segment never reaches the name, and a new name replaces the old one after two rounds.
class PsName {
public:
    using Chars = std::array<std::uint8_t, kPsLength>;

    // Stores segment 0..3; true when the name or a pending segment changed.
    bool Store(std::size_t segment, std::span<const std::uint8_t, kPsSegmentLength> chars);

    // All four segments have arrived.
    [[nodiscard]] bool Known() const { return received_ == kAllSegments; }
    // The name, with a space in each segment that has not arrived.
    [[nodiscard]] const Chars& Name() const { return name_; }
    // Some segment arrived with other characters that are not confirmed yet.
    [[nodiscard]] bool Pending() const { return pending_ != 0; }
    // The name with the pending segments' characters in their place.
    [[nodiscard]] const Chars& Receiving() const { return receiving_; }
    // Bit n set: segment n has arrived.
    [[nodiscard]] std::uint32_t SegmentsReceived() const { return received_; }
    // Bit n set: segment n is pending.
    [[nodiscard]] std::uint32_t SegmentsPending() const { return pending_; }

private:
    static constexpr std::uint32_t kAllSegments = 0xF;

    static constexpr Chars Blank() {
        Chars blank{};
        blank.fill(kSpace);
        return blank;
    }

    Chars name_ = Blank();
    Chars receiving_ = Blank();
    std::uint32_t received_ = 0;
    std::uint32_t pending_ = 0;
};

// IEC 62106 group 10A: the programme type name, 8 characters in 2 segments of 4.
inline constexpr std::size_t kPtynLength = 8;
inline constexpr std::size_t kPtynSegmentLength = 4;

// The programme type name (PTYN) of group 10A, which refines the PTY ("Football" for Sport). A
// toggled A/B flag announces a new name and clears it, as it does for RadioText; a segment that
// arrives with other characters makes the name start over from it. It is known once both
// segments have arrived.
class ProgrammeTypeName {
public:
    using Chars = std::array<std::uint8_t, kPtynLength>;

    // Stores segment 0 or 1; true when the name or its flag changed.
    bool Store(bool abFlag, std::size_t segment,
               std::span<const std::uint8_t, kPtynSegmentLength> chars);

    [[nodiscard]] bool Known() const { return text_.AllReceivedUpTo(kPtynLength - 1); }
    // The name, with a space in each segment that has not arrived.
    [[nodiscard]] const Chars& Name() const { return text_.Text(); }

private:
    SegmentedText<kPtynLength, kPtynSegmentLength> text_;
    std::optional<bool> abFlag_;
};

// IEC 62106 (2015 on) group 15A: the long PS, up to 32 bytes in 8 segments of 4.
inline constexpr std::size_t kLongPsLength = 32;
inline constexpr std::size_t kLongPsSegmentLength = 4;

// The long programme service name of group 15A: UTF-8 bytes, not the RDS character set, so a
// character may take up to four bytes and span two segments. A carriage return (0x0D) ends a
// shorter name, as it ends a shorter RadioText; a segment that arrives with other bytes makes
// the name start over from it. The bytes are the station's: Utf8Text() makes text of them.
class LongPsName {
public:
    // Stores segment 0..7; true when the name changed.
    bool Store(std::size_t segment, std::span<const std::uint8_t, kLongPsSegmentLength> bytes) {
        return text_.Store(segment, bytes);
    }

    // The bytes up to the end of the name (the first carriage return, else all 32), with a
    // space wherever no segment has arrived.
    [[nodiscard]] std::span<const std::uint8_t> Bytes() const;
    // Every segment up to the end of the name has arrived.
    [[nodiscard]] bool Complete() const;

private:
    SegmentedText<kLongPsLength, kLongPsSegmentLength> text_;
};

// IEC 62106 group 2A: 64 characters in 16 segments of 4; group 2B: 32 in 16 segments of 2.
inline constexpr std::size_t kRadioText2ALength = 64;
inline constexpr std::size_t kRadioText2ASegmentLength = 4;
inline constexpr std::size_t kRadioText2BLength = 32;
inline constexpr std::size_t kRadioText2BSegmentLength = 2;

// RadioText from groups 2A or 2B. A toggled A/B flag announces a new text and clears the text,
// and so does a change between 2A and 2B; a segment that arrives with other characters makes
// the text start over from it. A carriage return (0x0D) ends the text early. The text is
// complete when every segment up to its end has arrived.
class RadioText {
public:
    // Store segment 0..15; true when the text, its flag or its version changed.
    bool Store2A(bool abFlag, std::size_t segment,
                 std::span<const std::uint8_t, kRadioText2ASegmentLength> chars);
    bool Store2B(bool abFlag, std::size_t segment,
                 std::span<const std::uint8_t, kRadioText2BSegmentLength> chars);

    // A segment has arrived.
    [[nodiscard]] bool Known() const { return known_; }
    // The text came in groups 2B, 32 characters long.
    [[nodiscard]] bool IsVersionB() const { return versionB_; }
    [[nodiscard]] bool AbFlag() const { return abFlag_; }
    // The text up to its end (the first carriage return, else all 64 or 32 characters), with a
    // space wherever no segment has arrived (PositionReceived() tells them apart); empty until
    // Known().
    [[nodiscard]] std::span<const std::uint8_t> Text() const;
    // Every segment up to the end of the text has arrived.
    [[nodiscard]] bool Complete() const;
    // Bit n set: segment n has arrived.
    [[nodiscard]] std::uint32_t SegmentsReceived() const;
    // Whether the segment holding character `position` of Text() has arrived.
    [[nodiscard]] bool PositionReceived(std::size_t position) const;

private:
    // Clears the text when the flag or the version announces a new one; true when it did.
    bool StartIfNew(bool versionB, bool abFlag);

    SegmentedText<kRadioText2ALength, kRadioText2ASegmentLength> text2A_;
    SegmentedText<kRadioText2BLength, kRadioText2BSegmentLength> text2B_;
    bool known_ = false;
    bool versionB_ = false;
    bool abFlag_ = false;
};

} // namespace kelvora::rds
