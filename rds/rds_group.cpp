#include "rds_group.h"

#include <array>

namespace kelvora::rds {
namespace {

constexpr std::uint8_t kFrameDelimiter = 0x3F;

// Byte positions inside a frame; position 0 is the opening 0x3F.
constexpr std::size_t kBlockA = 1;
constexpr std::size_t kBlockB = 3;
constexpr std::size_t kBlockC = 5;
constexpr std::size_t kBlockD = 7;

constexpr std::array<std::string_view, kGroupTypes> kGroupTypeNames = {
    "0A",  "0B",  "1A",  "1B",  "2A",  "2B",  "3A",  "3B",  "4A",  "4B",  "5A",
    "5B",  "6A",  "6B",  "7A",  "7B",  "8A",  "8B",  "9A",  "9B",  "10A", "10B",
    "11A", "11B", "12A", "12B", "13A", "13B", "14A", "14B", "15A", "15B",
};

std::uint16_t WordAt(std::span<const std::uint8_t> frame, std::size_t high) {
    return static_cast<std::uint16_t>(frame[high] << 8 | frame[high + 1]);
}

} // namespace

std::optional<Group> ReadGroup(std::span<const std::uint8_t> frame) {
    if (frame.size() != kFrameLength || frame.front() != kFrameDelimiter ||
        frame.back() != kFrameDelimiter) {
        return std::nullopt;
    }
    return Group{WordAt(frame, kBlockA), WordAt(frame, kBlockB), WordAt(frame, kBlockC),
                 WordAt(frame, kBlockD)};
}

std::string_view GroupTypeName(std::uint8_t index) {
    return index < kGroupTypeNames.size() ? kGroupTypeNames[index] : std::string_view{};
}

} // namespace kelvora::rds
