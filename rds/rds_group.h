#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelvora::rds {

// One RDS group: the information words of blocks A to D as the receiver passed them on.
struct Group {
    std::uint16_t pi = 0; // block A: the PI code
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint16_t d = 0;
};

// The receiver's frame of a group: the opening 0x3F, blocks A to D with the high byte first,
// and the closing 0x3F. Longer frames are answers to commands; the bytes in between may be
// 0x3F too.
inline constexpr std::size_t kFrameLength = 10;

// Group types with their version, 0A 0B 1A ... 15B, numbered as GroupTypeIndex() numbers them.
inline constexpr std::size_t kGroupTypes = 32;

// Blocks A to D of a group frame; nothing for any other frame, so that a command answer is
// never taken for a group.
[[nodiscard]] std::optional<Group> ReadGroup(std::span<const std::uint8_t> frame);

// IEC 62106: block B carries the group type code in bits 15..12 and the version B0 in bit 11,
// so its top five bits number the group types 0A = 0, 0B = 1, 1A = 2 ... 15B = 31.
[[nodiscard]] constexpr std::uint8_t GroupTypeIndex(std::uint16_t blockB) {
    return static_cast<std::uint8_t>(blockB >> 11);
}

// Whether bit `bit` (0 = least significant) of a block's information word is set.
[[nodiscard]] constexpr bool Bit(std::uint16_t word, unsigned bit) {
    return ((word >> bit) & 1U) != 0;
}

// Stores value in field; true when that changed it.
template <typename T> bool Update(std::optional<T>& field, T value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

// "0A" .. "15B" for index 0..31; empty for any other index.
[[nodiscard]] std::string_view GroupTypeName(std::uint8_t index);

} // namespace kelvora::rds
