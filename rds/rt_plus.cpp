#include "rt_plus.h"

#include "rds_group.h"

namespace kelvora::rds {
namespace {

// RT+ group (RDS Forum R06/040_1): block B bit 4 is the item toggle bit, bit 3 the item running
// bit, bits 2..0 the high three bits of content type 1. Block C holds its low three bits in
// 15..13, start marker 1 in 12..7, length marker 1 in 6..1 and the high bit of content type 2
// in bit 0; block D its low five bits in 15..11, start marker 2 in 10..5 and length marker 2 in
// 4..0. A length marker counts the characters after the first.
constexpr unsigned kToggleBit = 4;
constexpr unsigned kRunningBit = 3;
constexpr std::uint16_t kType1HighMask = 0x7;
constexpr unsigned kType1LowShift = 13;
constexpr unsigned kStart1Shift = 7;
constexpr unsigned kLength1Shift = 1;
constexpr std::uint16_t kMarkerMask = 0x3F;
constexpr unsigned kType2LowShift = 11;
constexpr unsigned kStart2Shift = 5;
constexpr std::uint16_t kLength2Mask = 0x1F;

} // namespace

bool RtPlus::Store(std::uint16_t blockB, std::uint16_t blockC, std::uint16_t blockD) {
    const bool toggle = Bit(blockB, kToggleBit);
    const bool running = Bit(blockB, kRunningBit);
    bool changed = toggle_ != toggle || running_ != running;
    if (toggle_ && *toggle_ != toggle) {
        tags_ = {};
    }
    toggle_ = toggle;
    running_ = running;
    const RtPlusTag first{
        .contentType =
            static_cast<std::uint8_t>((blockB & kType1HighMask) << 3 | blockC >> kType1LowShift),
        .start = static_cast<std::uint8_t>((blockC >> kStart1Shift) & kMarkerMask),
        .length = static_cast<std::uint8_t>(((blockC >> kLength1Shift) & kMarkerMask) + 1),
    };
    const RtPlusTag second{
        .contentType = static_cast<std::uint8_t>((blockC & 1U) << 5 | blockD >> kType2LowShift),
        .start = static_cast<std::uint8_t>((blockD >> kStart2Shift) & kMarkerMask),
        .length = static_cast<std::uint8_t>((blockD & kLength2Mask) + 1),
    };
    changed |= last_ != std::array<RtPlusTag, 2>{first, second};
    last_ = {first, second};
    changed |= StoreTag(first);
    changed |= StoreTag(second);
    return changed;
}

bool RtPlus::StoreTag(const RtPlusTag& tag) {
    if (tag.contentType == kRtPlusDummy || tags_[tag.contentType] == tag) {
        return false;
    }
    tags_[tag.contentType] = tag;
    return true;
}

bool RtPlus::ForgetTags() {
    const bool any = tags_ != decltype(tags_){};
    tags_ = {};
    return any;
}

std::optional<RtPlusTag> RtPlus::Tag(std::uint8_t contentType) const {
    if (contentType >= tags_.size() || tags_[contentType].length == 0) {
        return std::nullopt;
    }
    return tags_[contentType];
}

std::optional<std::span<const std::uint8_t>> RtPlus::ItemText(std::uint8_t contentType,
                                                              const RadioText& text) const {
    const std::optional<RtPlusTag> tag = Tag(contentType);
    const std::span<const std::uint8_t> chars = text.Text();
    if (running_ != true || !tag || tag->start + tag->length > chars.size()) {
        return std::nullopt;
    }
    for (std::size_t position = tag->start; position < tag->start + tag->length; ++position) {
        if (!text.PositionReceived(position)) {
            return std::nullopt;
        }
    }
    return chars.subspan(tag->start, tag->length);
}

} // namespace kelvora::rds
