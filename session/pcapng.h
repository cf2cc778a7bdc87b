#pragma once
// The pcapng blocks a session is made of, as bytes. Block and option codes are those of
// draft-ietf-opsawg-pcapng, sections 4 and 3.5.
#include "session_file.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvora::session::pcapng {

inline constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
inline constexpr std::uint32_t kInterfaceDescription = 0x00000001;
inline constexpr std::uint32_t kEnhancedPacket = 0x00000006;
inline constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
inline constexpr std::uint16_t kLinkTypeUser0 = 147;

inline constexpr std::uint16_t kOptEnd = 0;
inline constexpr std::uint16_t kOptComment = 1;
inline constexpr std::uint16_t kShbUserAppl = 4;
inline constexpr std::uint16_t kIfName = 2;
inline constexpr std::uint16_t kIfDescription = 3;
inline constexpr std::uint16_t kIfSpeed = 8;
inline constexpr std::uint16_t kIfTsResol = 9;

// Type, length, and the length again at the end: the least a block can be.
inline constexpr std::uint32_t kBlockOverhead = 12;
// Interface, time (two words), captured and original length.
inline constexpr std::uint32_t kPacketFields = 20;
// A reader refuses longer blocks rather than allocate what a damaged length asks for; the
// writer's own are at most kMaxChunkBytes long.
inline constexpr std::uint32_t kMaxBlockLength = 16u << 20;
inline constexpr std::uint32_t kMaxChunkBytes = 64u << 10;

// Interface 0 carries received bytes, interface 1 sent ones.
[[nodiscard]] constexpr std::uint32_t InterfaceOf(Direction dir) {
    return dir == Direction::Received ? 0 : 1;
}

// The section header and both interface descriptions.
void AppendHeader(const SessionInfo& info, std::vector<std::uint8_t>& out);
// One enhanced packet block; micros since 1970.
void AppendPacket(Direction dir, std::int64_t micros, std::span<const std::uint8_t> bytes,
                  std::vector<std::uint8_t>& out);
// The bytes a packet block of `size` data bytes takes.
[[nodiscard]] constexpr std::size_t PacketBlockSize(std::size_t size) {
    return kBlockOverhead + kPacketFields + ((size + 3) & ~std::size_t{3});
}

} // namespace kelvora::session::pcapng
