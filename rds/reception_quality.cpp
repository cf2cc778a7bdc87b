#include "reception_quality.h"

#include <algorithm>
#include <utility>

namespace kelvora::rds {
namespace {

// Group types by GroupTypeIndex(): type code * 2 + version (A = 0, B = 1).
constexpr std::uint8_t kGroup0A = 0;
constexpr std::uint8_t kGroup0B = 1;
constexpr std::uint8_t kGroup2A = 4;
constexpr std::uint8_t kGroup2B = 5;
constexpr std::uint8_t kGroup8A = 16;

// IEC 62106 groups 0A and 0B: block B bits 1..0 address one of the four PS segments.
constexpr std::uint16_t kPsSegmentMask = 0x3;
constexpr std::size_t kPsSegments = kPsLength / kPsSegmentLength;
constexpr std::uint32_t kAllPsSegments = (1U << kPsSegments) - 1;

// IEC 62106 groups 2A and 2B: the A/B flag in block B bit 4, the address of one of the 16
// segments in bits 3..0.
constexpr unsigned kTextAbBit = 4;
constexpr std::uint16_t kTextSegmentMask = 0xF;
constexpr std::size_t kTextSegments = kTextSegmentMask + 1;

bool SameBlocks(const Group& one, const Group& other) {
    return one.pi == other.pi && one.b == other.b && one.c == other.c && one.d == other.d;
}

// The segment that holds the text's carriage return, else its 16th.
std::size_t LastSegmentOf(const RadioText& text) {
    const std::size_t length = text.IsVersionB() ? kRadioText2BLength : kRadioText2ALength;
    const std::size_t segmentLength =
        text.IsVersionB() ? kRadioText2BSegmentLength : kRadioText2ASegmentLength;
    return std::min(text.Text().size(), length - 1) / segmentLength;
}

// A station sends a segment again or the next one, and after the last one of its text the
// first.
bool InSequence(std::size_t previous, std::size_t address, std::size_t segments, std::size_t last) {
    return address == previous || address == (previous + 1) % segments ||
           (address == 0 && previous >= last);
}

} // namespace

void ReceptionQuality::Feed(const Group& group, const Model& model, TimePoint at) {
    const bool taken = model.Pi() == group.pi && model.StationReception(at) == Reception::Receiving;
    const std::optional<Arrival> before = std::exchange(last_, Arrival{group, at, taken});
    if (!taken) {
        return;
    }
    if (pi_ != group.pi) {
        const std::optional<Arrival> last = last_;
        Clear();
        last_ = last;
        pi_ = group.pi;
    }
    // The model applies a station's first group only with the second one, which confirms its
    // PI code: a group of that PI code passed over just before was that first one.
    if (before && !before->taken && before->group.pi == group.pi) {
        Take(before->group, model.Text(), before->at);
    }
    Take(group, model.Text(), at);
}

void ReceptionQuality::TunerChanged() {
    Clear();
}

std::optional<double> ReceptionQuality::GroupsPerSecond(TimePoint now) const {
    if (!since_ || now - *since_ < kQualityWindow) {
        return std::nullopt;
    }
    return rate_.PerSecond(now);
}

std::optional<double> ReceptionQuality::Share(TimePoint now) const {
    const std::optional<double> rate = GroupsPerSecond(now);
    if (!rate) {
        return std::nullopt;
    }
    return *rate / kGroupsSentPerSecond;
}

void ReceptionQuality::Take(const Group& group, const RadioText& text, TimePoint at) {
    if (!since_) {
        since_ = at;
    }
    const std::uint8_t type = GroupTypeIndex(group.b);
    rate_.Add(type, at);
    // TMC services commonly send each group 8A twice in a row (ISO 14819-1 decoders take such a
    // repetition once): that repetition is the station's, not the receiver's.
    if (lastTaken_ && SameBlocks(*lastTaken_, group) && type != kGroup8A) {
        ++repeats_;
    }
    lastTaken_ = group;
    switch (type) {
    case kGroup0A:
    case kGroup0B:
        TakePsSegment(group.b & kPsSegmentMask, at);
        break;
    case kGroup2A:
    case kGroup2B:
        TakeTextSegment(group, text, at);
        break;
    default:
        break;
    }
}

void ReceptionQuality::TakePsSegment(std::size_t address, TimePoint at) {
    ++segments_;
    if (lastPsSegment_ && !InSequence(*lastPsSegment_, address, kPsSegments, kPsSegments - 1)) {
        ++outOfSequence_;
    }
    lastPsSegment_ = address;
    psSegments_ |= 1U << address;
    if (psSegments_ == kAllPsSegments && !psTime_) {
        psTime_ = SinceStart(at);
    }
}

void ReceptionQuality::TakeTextSegment(const Group& group, const RadioText& text, TimePoint at) {
    const TextSegment segment{
        .address = static_cast<std::size_t>(group.b & kTextSegmentMask),
        .versionB = GroupTypeIndex(group.b) == kGroup2B,
        .abFlag = ((group.b >> kTextAbBit) & 1U) != 0,
        .lastOfText = LastSegmentOf(text),
    };
    ++segments_;
    // A new text, announced by the A/B flag or another version, may begin with any segment.
    const std::optional<TextSegment>& previous = lastTextSegment_;
    if (previous && previous->versionB == segment.versionB && previous->abFlag == segment.abFlag &&
        !InSequence(previous->address, segment.address, kTextSegments, previous->lastOfText)) {
        ++outOfSequence_;
    }
    lastTextSegment_ = segment;
    // The model's text holds the segments since that text began; of those, only the ones that
    // arrived since the station's first group count here.
    textSegments_ = (textSegments_ | 1U << segment.address) & text.SegmentsReceived();
    const std::uint32_t needed = (2U << segment.lastOfText) - 1;
    if ((textSegments_ & needed) == needed && !textTime_) {
        textTime_ = SinceStart(at);
    }
}

std::chrono::milliseconds ReceptionQuality::SinceStart(TimePoint at) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - since_.value_or(at));
}

} // namespace kelvora::rds
