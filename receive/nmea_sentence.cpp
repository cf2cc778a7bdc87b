#include "nmea_sentence.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kelvora {
namespace {

// NMEA 0183: "$", a two-letter talker code, then the sentence formatter at positions 3..5.
constexpr std::size_t kTypePosition = 3;
constexpr std::size_t kTypeLength = 3;

// Same order as SentenceType.
constexpr std::array<std::string_view, 5> kTypeNames = {"GGA", "GSA", "GSV", "RMC", "VTG"};

// NMEA 0183: the checksum field follows the "*" as two hexadecimal digits.
constexpr std::uint8_t kChecksumDelimiter = '*';
constexpr std::size_t kCheckValueLength = 2;

std::optional<std::size_t> MatchType(std::span<const std::uint8_t> line) {
    if (line.size() < kTypePosition + kTypeLength) {
        return std::nullopt;
    }
    const auto field = line.subspan(kTypePosition, kTypeLength);
    for (std::size_t type = 0; type < kTypeNames.size(); ++type) {
        if (std::equal(field.begin(), field.end(), kTypeNames[type].begin())) {
            return type;
        }
    }
    return std::nullopt;
}

// The first "*" at position 1 or later; position 0 holds the "$".
std::optional<std::size_t> FindChecksumDelimiter(std::span<const std::uint8_t> line) {
    for (std::size_t position = 1; position < line.size(); ++position) {
        if (line[position] == kChecksumDelimiter) {
            return position;
        }
    }
    return std::nullopt;
}

// NMEA 0183: exclusive or of the bytes between "$" and "*", both excluded.
int Checksum(std::span<const std::uint8_t> line, std::size_t delimiter) {
    std::uint8_t sum = 0;
    for (std::size_t position = 1; position < delimiter; ++position) {
        sum ^= line[position];
    }
    return sum;
}

bool IsSpace(std::uint8_t b) {
    return b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r';
}

std::optional<int> HexDigitValue(std::uint8_t b) {
    if (b >= '0' && b <= '9') {
        return b - '0';
    }
    if (b >= 'A' && b <= 'F') {
        return b - 'A' + 10;
    }
    if (b >= 'a' && b <= 'f') {
        return b - 'a' + 10;
    }
    return std::nullopt;
}

// Reads the field as a hexadecimal number the way strtol does: leading white space, an
// optional sign, then digits up to the first other byte; no digit at all gives 0.
int ParseCheckValue(std::span<const std::uint8_t> field) {
    auto next = field.begin();
    while (next != field.end() && IsSpace(*next)) {
        ++next;
    }
    int sign = 1;
    if (next != field.end() && (*next == '+' || *next == '-')) {
        sign = *next == '-' ? -1 : 1;
        ++next;
    }
    int value = 0;
    for (; next != field.end(); ++next) {
        const auto digit = HexDigitValue(*next);
        if (!digit) {
            break;
        }
        value = value * 16 + *digit;
    }
    return sign * value;
}

// A line without "*" carries no check value and so counts as wrong. The check value is read
// from at most the two bytes behind the "*", and never from behind the end of the line.
bool ChecksumMatches(std::span<const std::uint8_t> line) {
    const auto delimiter = FindChecksumDelimiter(line);
    if (!delimiter) {
        return false;
    }
    const std::size_t fieldStart = *delimiter + 1;
    const auto field =
        line.subspan(fieldStart, std::min(kCheckValueLength, line.size() - fieldStart));
    return ParseCheckValue(field) == Checksum(line, *delimiter);
}

} // namespace

void EvaluateNmeaSentence(std::span<const std::uint8_t> line, SentenceCounters& counters) {
    const auto type = MatchType(line);
    if (!type) {
        return;
    }
    SentenceCounter& counter = counters[*type];
    if (ChecksumMatches(line)) {
        ++counter.Good;
    } else {
        ++counter.Bad;
    }
}

} // namespace kelvora
