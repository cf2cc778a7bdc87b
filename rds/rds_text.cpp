/*
 * Assembles programme service names, programme type names and RadioText from numbered segments,
 * and works out where a text ends and whether it is whole. PsName keeps its own two buffers, so
 * changed characters wait for confirmation; the other classes delegate storage to SegmentedText,
 * which starts over on a mismatch. A flag or version change has to clear the old text before the
 * new segment is stored.
 */
#include "rds_text.h"

#include <cassert>

namespace kelvora::rds {
namespace {

// IEC 62106 Annex E: a carriage return ends a RadioText shorter than its group's length; the long
// PS takes it the same way.
constexpr std::uint8_t kEndOfText = 0x0D;

// Unreceived positions hold spaces, so a carriage return found here came from a received segment.
// Without one the result is Length.
template <std::size_t Length, std::size_t SegmentLength>
std::size_t EndOf(const SegmentedText<Length, SegmentLength>& text) {
    const auto& chars = text.Text();
    return static_cast<std::size_t>(std::find(chars.begin(), chars.end(), kEndOfText) -
                                    chars.begin());
}

template <std::size_t Length, std::size_t SegmentLength>
std::span<const std::uint8_t> UpToEnd(const SegmentedText<Length, SegmentLength>& text) {
    return {text.Text().data(), EndOf(text)};
}

// The end is the carriage return's own position, so its segment must have arrived too: at position
// 9 with segments of 4, segments 0 to 2 are needed. Without one, AllReceivedUpTo() clamps Length
// to the last position.
template <std::size_t Length, std::size_t SegmentLength>
bool CompleteUpToEnd(const SegmentedText<Length, SegmentLength>& text) {
    return text.AllReceivedUpTo(EndOf(text));
}

} // namespace

// Where no segment is pending, receiving_ equals name_. If "AB" is stored, "CD" only becomes
// pending, and "EF" after it replaces "CD"; "EF" once more enters the name.
bool PsName::Store(std::size_t segment, std::span<const std::uint8_t, kPsSegmentLength> chars) {
    assert(segment < kPsLength / kPsSegmentLength);
    const auto offset = static_cast<std::ptrdiff_t>(segment * kPsSegmentLength);
    const auto named = name_.begin() + offset;
    const auto received = receiving_.begin() + offset;
    const std::uint32_t bit = 1U << segment;
    const bool pending = (pending_ & bit) != 0;
    // The first arrival, or the pending characters a second time in a row: they are the name.
    if ((received_ & bit) == 0 || (pending && std::equal(chars.begin(), chars.end(), received))) {
        std::copy(chars.begin(), chars.end(), named);
        std::copy(chars.begin(), chars.end(), received);
        received_ |= bit;
        pending_ &= ~bit;
        return true;
    }
    // The name's own characters again: whatever was pending is dropped.
    if (std::equal(chars.begin(), chars.end(), named)) {
        std::copy(chars.begin(), chars.end(), received);
        pending_ &= ~bit;
        // Read before the bit was cleared, so dropping pending characters counts as a change, a
        // plain repetition does not.
        return pending;
    }
    // Other characters, or other than the pending ones: they are pending now.
    std::copy(chars.begin(), chars.end(), received);
    pending_ |= bit;
    return true;
}

bool ProgrammeTypeName::Store(bool abFlag, std::size_t segment,
                              std::span<const std::uint8_t, kPtynSegmentLength> chars) {
    // The first flag has no predecessor and so announces nothing.
    const bool started = abFlag_ && *abFlag_ != abFlag;
    if (started) {
        text_.Clear();
    }
    abFlag_ = abFlag;
    return text_.Store(segment, chars) || started;
}

std::span<const std::uint8_t> LongPsName::Bytes() const {
    return UpToEnd(text_);
}

bool LongPsName::Complete() const {
    return CompleteUpToEnd(text_);
}

bool RadioText::StartIfNew(bool versionB, bool abFlag) {
    if (known_ && versionB == versionB_ && abFlag == abFlag_) {
        return false;
    }
    // Both versions are cleared, so segments from before a switch between 2A and 2B cannot
    // reappear after switching back.
    text2A_.Clear();
    text2B_.Clear();
    known_ = true;
    versionB_ = versionB;
    abFlag_ = abFlag;
    return true;
}

bool RadioText::Store2A(bool abFlag, std::size_t segment,
                        std::span<const std::uint8_t, kRadioText2ASegmentLength> chars) {
    const bool started = StartIfNew(false, abFlag);
    // Store() stands left of || so that it runs even when a new text started.
    return text2A_.Store(segment, chars) || started;
}

bool RadioText::Store2B(bool abFlag, std::size_t segment,
                        std::span<const std::uint8_t, kRadioText2BSegmentLength> chars) {
    const bool started = StartIfNew(true, abFlag);
    return text2B_.Store(segment, chars) || started;
}

std::span<const std::uint8_t> RadioText::Text() const {
    if (!known_) {
        return {};
    }
    return versionB_ ? UpToEnd(text2B_) : UpToEnd(text2A_);
}

bool RadioText::Complete() const {
    return known_ && (versionB_ ? CompleteUpToEnd(text2B_) : CompleteUpToEnd(text2A_));
}

std::uint32_t RadioText::SegmentsReceived() const {
    return versionB_ ? text2B_.ReceivedMask() : text2A_.ReceivedMask();
}

bool RadioText::PositionReceived(std::size_t position) const {
    const std::size_t segmentLength =
        versionB_ ? kRadioText2BSegmentLength : kRadioText2ASegmentLength;
    const std::size_t segment = position / segmentLength;
    // The bound keeps the shift below the mask's 32 bits for large positions.
    return segment < 32 && (SegmentsReceived() >> segment & 1U) != 0;
}

} // namespace kelvora::rds
