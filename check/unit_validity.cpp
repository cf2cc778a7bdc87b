#include "unit_validity.h"

#include "rds_group.h"
#include "stream_splitter.h"

#include <algorithm>

namespace kelvora::check {
namespace {

// NMEA 0183 address field: talker and formatter, or "P" and at least a three-character
// manufacturer's mnemonic.
constexpr std::size_t kApprovedAddressLength = 5;
constexpr std::size_t kMinProprietaryLength = 4;
constexpr std::size_t kFormatterOffset = 2;
constexpr std::size_t kFormatterLength = 3;
constexpr std::size_t kCheckDigits = 2;

// The command answer frame: 3F, "A", status, the five command bytes, frequency, flags, 3F.
constexpr std::size_t kAnswerLength = 11;
constexpr std::uint8_t kAnswerMark = 0x41;
constexpr std::uint8_t kAnswerDone = 0x06;
constexpr std::uint8_t kAnswerRefused = 0x15;
constexpr std::uint8_t kCommandStart = 0xFF;

bool IsAddressChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsSentenceChar(char c) {
    return c >= 0x20 && c <= 0x7E && c != '$' && c != '!' && c != '*';
}

std::optional<int> HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

// The address field of a line that begins like a sentence, or nothing.
std::optional<std::string_view> AddressOf(std::string_view text) {
    if (text.empty() || (text.front() != '$' && text.front() != '!'))
        return std::nullopt;
    const std::size_t end = text.find_first_of(",*", 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view address = text.substr(1, end - 1);
    const bool approved = address.size() == kApprovedAddressLength;
    const bool proprietary = address.size() >= kMinProprietaryLength && address.front() == 'P';
    if ((!approved && !proprietary) || !std::all_of(address.begin(), address.end(), IsAddressChar))
        return std::nullopt;
    return address;
}

bool ChecksumHolds(std::string_view text) {
    const std::size_t star = text.find('*');
    if (star == std::string_view::npos || text.size() != star + 1 + kCheckDigits)
        return false;
    const std::string_view body = text.substr(1, star - 1);
    if (!std::all_of(body.begin(), body.end(), IsSentenceChar))
        return false;
    const auto high = HexValue(text[star + 1]);
    const auto low = HexValue(text[star + 2]);
    if (!high || !low)
        return false;
    std::uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<std::uint8_t>(c);
    return sum == *high * 16 + *low;
}

std::optional<std::size_t> TypeOf(std::string_view address) {
    if (address.size() != kApprovedAddressLength)
        return std::nullopt;
    const std::string_view formatter = address.substr(kFormatterOffset, kFormatterLength);
    const auto found = std::find(kSentenceNames.begin(), kSentenceNames.end(), formatter);
    if (found == kSentenceNames.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - kSentenceNames.begin());
}

} // namespace

LineVerdict JudgeLine(std::span<const std::uint8_t> line) {
    std::string_view text(reinterpret_cast<const char*>(line.data()), line.size());
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    const std::optional<std::string_view> address = AddressOf(text);
    if (!address)
        return {};
    return {ChecksumHolds(text) ? LineKind::Good : LineKind::Bad, TypeOf(*address)};
}

bool IsValidFrame(std::span<const std::uint8_t> frame) {
    if (rds::ReadGroup(frame))
        return true;
    return frame.size() == kAnswerLength && frame.front() == kFrameDelimiter &&
           frame.back() == kFrameDelimiter && frame[1] == kAnswerMark &&
           (frame[2] == kAnswerDone || frame[2] == kAnswerRefused) && frame[3] == kCommandStart;
}

} // namespace kelvora::check
