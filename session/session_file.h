#pragma once
// A recorded session: the bytes that passed a port in both directions, in the order they
// passed, each chunk with its time, and what was known of the port when recording began.
//
// The file is pcapng (the capture format of Wireshark and tcpdump, IETF draft
// draft-ietf-opsawg-pcapng), so that Wireshark and tshark open it as it is:
//   - one section header block, little-endian, with shb_userappl naming the program and its
//     version, and an opt_comment of key=value lines whose first line is "Kelvora session":
//     format=1 (this layout's version), start_us=<microseconds since 1970 UTC when recording
//     began>, start=<the same as ISO 8601>;
//   - two interface description blocks of link type LINKTYPE_USER0 (147, raw bytes): interface
//     0 holds what the receiver sent, interface 1 what was sent to it. Each names the port
//     (if_name), the device and the direction (if_description), the baud rate (if_speed) and
//     microsecond times (if_tsresol 6), and has an opt_comment of key=value lines:
//     direction=received|sent, device=<path>, line=<line settings in words>;
//   - one enhanced packet block per chunk: the interface, its time in microseconds since 1970,
//     and its bytes, whole (captured length = original length).
// Every block carries its length at both ends, so a reader can walk the file, skip block types
// it does not know, and tell a last block cut off by a crash from a damaged one.
#include <cstdint>
#include <span>
#include <string>

namespace kelvora::session {

enum class Direction : std::uint8_t { Received, Sent };

// The layout's version; a file of a higher one is refused with its number.
inline constexpr int kFormatVersion = 1;

// What the recording knew of its port when it began.
struct SessionInfo {
    std::string Port;             // the name the user chose, e.g. "COM1"
    std::string Device;           // the device behind it, e.g. "/dev/ttyUSB0"
    std::uint32_t BaudRate = 0;   // 0 when not known
    std::string LineSettings;     // in words, e.g. "8N1, no flow control"
    std::int64_t StartMicros = 0; // wall-clock time at the start, microseconds since 1970 UTC
    std::string Program;          // the recording program and its version, e.g. "Kelvora 0.6"
    int FormatVersion = kFormatVersion;
};

// One run of bytes in one direction. Micros: since the session's start.
struct Chunk {
    Direction Dir = Direction::Received;
    std::int64_t Micros = 0;
    std::span<const std::uint8_t> Bytes;
};

// ISO 8601 in UTC with microseconds, e.g. "2026-12-18T06:34:59.123456Z".
[[nodiscard]] std::string IsoTime(std::int64_t microsSince1970);

} // namespace kelvora::session
