#pragma once

#include "rds_text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvora::rds {

// RadioText Plus (RT+): an open data application (AID 4BD7, announced in group 3A with the group
// type that carries it) whose groups tag parts of the RadioText with content types.
inline constexpr std::uint16_t kRtPlusAid = 0x4BD7;

// RT+ content types (RDS Forum R06/040_1): 0 is the dummy class, which tags nothing.
inline constexpr std::uint8_t kRtPlusDummy = 0;
inline constexpr std::uint8_t kRtPlusTitle = 1;  // ITEM.TITLE
inline constexpr std::uint8_t kRtPlusArtist = 4; // ITEM.ARTIST
inline constexpr std::size_t kRtPlusContentTypes = 64;

// One tag: the characters start .. start + length - 1 of the RadioText hold the content type.
struct RtPlusTag {
    std::uint8_t contentType = kRtPlusDummy;
    std::uint8_t start = 0;
    std::uint8_t length = 0; // the length marker plus one: a tag holds one character at least

    friend bool operator==(const RtPlusTag&, const RtPlusTag&) = default;
};

// The item flags and tags that RT+ groups sent. Each group carries two tags, and the latest tag
// of each content type is kept, so that groups tagging the title and artist and groups tagging
// other parts of the same item complete each other. A toggled item toggle bit starts a new
// item, which clears the tags; so does a new RadioText, whose characters the tags no longer
// point to.
class RtPlus {
public:
    // Stores an RT+ group's blocks B, C and D; true when the flags or a tag changed.
    bool Store(std::uint16_t blockB, std::uint16_t blockC, std::uint16_t blockD);
    // The RadioText started over: the tags pointed into the old one. True when there were any.
    bool ForgetTags();

    // The item toggle bit, unknown until a group came.
    [[nodiscard]] std::optional<bool> ItemToggle() const { return toggle_; }
    // The item running bit: the tags describe the programme item now on air.
    [[nodiscard]] std::optional<bool> ItemRunning() const { return running_; }
    // The two tags of the last group, as sent.
    [[nodiscard]] const std::array<RtPlusTag, 2>& LastTags() const { return last_; }
    // The latest tag of a content type since the item began; none for the dummy class.
    [[nodiscard]] std::optional<RtPlusTag> Tag(std::uint8_t contentType) const;

    // The running item's characters of a content type in the text, once every one of them has
    // arrived; none while no item runs, and none for a tag that reaches beyond the text's end.
    [[nodiscard]] std::optional<std::span<const std::uint8_t>>
    ItemText(std::uint8_t contentType, const RadioText& text) const;

private:
    bool StoreTag(const RtPlusTag& tag);

    std::optional<bool> toggle_;
    std::optional<bool> running_;
    std::array<RtPlusTag, 2> last_{};
    // By content type; a tag of length 0 is none.
    std::array<RtPlusTag, kRtPlusContentTypes> tags_{};
};

} // namespace kelvora::rds
