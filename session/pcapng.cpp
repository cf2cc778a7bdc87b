/*
 * Builds pcapng blocks in memory by appending to a byte vector. AppendHeader writes the section
 * header and one interface per direction, and has to come before the packets that AppendPacket
 * adds. BeginBlock and EndBlock bracket each block, and numbers go out low byte first whatever the
 * host's byte order. Padding is counted from the start of the vector, so its size must be a
 * multiple of 4 when a block begins.
 */
#include "pcapng.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace kelvora::session {

std::string IsoTime(std::int64_t microsSince1970) {
    std::int64_t seconds = microsSince1970 / 1'000'000;
    std::int64_t micros = microsSince1970 % 1'000'000;
    // Division rounds toward zero, so times before 1970 leave a negative remainder: -1 becomes
    // second -1 with 999999 micros, that is 1969-12-31T23:59:59.999999Z.
    if (micros < 0) {
        micros += 1'000'000;
        --seconds;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06lldZ", static_cast<long long>(micros));
    return std::string(text, length) + fraction;
}

namespace pcapng {
namespace {

void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendHalf(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PadToWord(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

void AppendOption(std::vector<std::uint8_t>& out, std::uint16_t code,
                  std::span<const std::uint8_t> value) {
    AppendHalf(out, code);
    // The length leaves out the padding: a value of 5 bytes is stored with length 5 and followed
    // by 3 zeros.
    AppendHalf(out, static_cast<std::uint16_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    PadToWord(out);
}

void AppendTextOption(std::vector<std::uint8_t>& out, std::uint16_t code, std::string_view text) {
    // An option's length is 16 bits; longer texts are cut at a character boundary of UTF-8.
    std::size_t length = std::min<std::size_t>(text.size(), 0xFFFC);
    // text[length] is the first byte left out. While it is a continuation byte the cut would split
    // a character, so the cut moves back to that character's lead byte, which is dropped too.
    while (length < text.size() && length > 0 && (text[length] & 0xC0) == 0x80)
        --length;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    AppendOption(out, code, std::span(bytes, length));
}

// Starts a block: its type and a length word that EndBlock fills in.
std::size_t BeginBlock(std::vector<std::uint8_t>& out, std::uint32_t type) {
    const std::size_t start = out.size();
    AppendWord(out, type);
    AppendWord(out, 0);
    return start;
}

void EndBlock(std::vector<std::uint8_t>& out, std::size_t start) {
    // The 4 counts the closing length word that is not yet appended. A block without a body, begun
    // at 100, has reached 108 here and gets length 12, written at both ends so that readers can
    // also walk backwards.
    const auto length = static_cast<std::uint32_t>(out.size() + 4 - start);
    AppendWord(out, length);
    for (int i = 0; i < 4; ++i)
        out[start + 4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void EndOptions(std::vector<std::uint8_t>& out) {
    AppendHalf(out, kOptEnd);
    AppendHalf(out, 0);
}

void AppendInterface(const SessionInfo& info, Direction dir, std::vector<std::uint8_t>& out) {
    const bool received = dir == Direction::Received;
    const std::size_t start = BeginBlock(out, kInterfaceDescription);
    AppendHalf(out, kLinkTypeUser0);
    AppendHalf(out, 0);
    AppendWord(out, 0); // no snapshot length: every byte is kept
    AppendTextOption(out, kIfName, info.Port);
    AppendTextOption(out, kIfDescription,
                     info.Device +
                         (received ? ", received from the receiver" : ", sent to the receiver"));
    // An unknown speed is left out, not stored as 0; the option's value is 64 bits wide.
    if (info.BaudRate != 0) {
        std::uint8_t speed[8];
        for (int i = 0; i < 8; ++i)
            speed[i] = static_cast<std::uint8_t>(std::uint64_t{info.BaudRate} >> (8 * i));
        AppendOption(out, kIfSpeed, speed);
    }
    // The resolution is a negative power of ten: 6 means units of 10^-6 s, which must match the
    // micros given to AppendPacket.
    const std::uint8_t microseconds[1] = {6};
    AppendOption(out, kIfTsResol, microseconds);
    AppendTextOption(out, kOptComment,
                     std::string("direction=") + (received ? "received" : "sent") +
                         "\ndevice=" + info.Device + "\nline=" + info.LineSettings);
    EndOptions(out);
    EndBlock(out, start);
}

} // namespace

void AppendHeader(const SessionInfo& info, std::vector<std::uint8_t>& out) {
    const std::size_t start = BeginBlock(out, kSectionHeader);
    AppendWord(out, kByteOrderMagic);
    AppendHalf(out, 1); // pcapng 1.0
    AppendHalf(out, 0);
    AppendWord(out, 0xFFFFFFFF); // section length not given
    AppendWord(out, 0xFFFFFFFF);
    AppendTextOption(out, kShbUserAppl, info.Program);
    AppendTextOption(out, kOptComment,
                     "Kelvora session\nformat=" + std::to_string(info.FormatVersion) +
                         "\nstart_us=" + std::to_string(info.StartMicros) +
                         "\nstart=" + IsoTime(info.StartMicros));
    EndOptions(out);
    EndBlock(out, start);
    // Interfaces are numbered by the order of their blocks, received 0 and sent 1; InterfaceOf has
    // to agree with this order.
    AppendInterface(info, Direction::Received, out);
    AppendInterface(info, Direction::Sent, out);
}

void AppendPacket(Direction dir, std::int64_t micros, std::span<const std::uint8_t> bytes,
                  std::vector<std::uint8_t>& out) {
    const std::size_t start = BeginBlock(out, kEnhancedPacket);
    const auto time = static_cast<std::uint64_t>(micros);
    AppendWord(out, InterfaceOf(dir));
    // The high half goes first, although each half is itself low byte first: 5,000,000,000 micros
    // become 1 and then 705,032,704.
    AppendWord(out, static_cast<std::uint32_t>(time >> 32));
    AppendWord(out, static_cast<std::uint32_t>(time));
    // Captured and original length are equal because no packet is cut short; neither counts the
    // padding.
    AppendWord(out, static_cast<std::uint32_t>(bytes.size()));
    AppendWord(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    PadToWord(out);
    EndBlock(out, start);
}

} // namespace pcapng
} // namespace kelvora::session
