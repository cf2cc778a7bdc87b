#include "commands.h"

#include <algorithm>
#include <limits>

namespace kelvora {

namespace {

constexpr unsigned char kLowestPairChar = '0';  // 0x30
constexpr unsigned char kHighestPairChar = 'f'; // 0x66
constexpr int kNotAHexDigit = -1;

// The receiver's binary commands: FF, a code, a value, 78, the code again.
constexpr std::uint8_t kCommandStart = 0xFF;
constexpr std::uint8_t kCommandSeparator = 0x78;
constexpr std::uint8_t kTuneCode = 0x46; // 'F', the frequency command

[[nodiscard]] bool IsPairChar(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= kLowestPairChar && code <= kHighestPairChar;
}

// Digit value 0..15, or -1 for a character that is no hexadecimal digit.
[[nodiscard]] int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return kNotAHexDigit;
}

[[nodiscard]] std::uint8_t PairValue(char high, char low) {
    // The conversion to an unsigned type is modulo 256, also for the negative sums of -1 digits.
    return static_cast<std::uint8_t>(16 * HexDigitValue(high) + HexDigitValue(low));
}

[[nodiscard]] std::string_view SkipLeadingSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// The digits after a hexadecimal prefix, or nullopt when the text has no such prefix.
[[nodiscard]] std::optional<std::string_view> HexDigitsAfterPrefix(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        return text.substr(2);
    }
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        return text.substr(1);
    }
    return std::nullopt;
}

// Up to FFFFFFFF; the 32-bit pattern is kept, so the top half reads as negative.
[[nodiscard]] std::optional<std::int32_t> ParseHexDigits(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit == kNotAHexDigit) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

[[nodiscard]] std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr std::int64_t kLimitNegative = -std::int64_t{std::numeric_limits<std::int32_t>::min()};
    constexpr std::int64_t kLimitPositive = std::numeric_limits<std::int32_t>::max();
    const std::int64_t limit = negative ? kLimitNegative : kLimitPositive;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

[[nodiscard]] std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

[[nodiscard]] std::string ConversionMessage(std::string_view text) {
    std::string message = "'";
    message += Latin1ToUtf8(text);
    message += "' ist kein gültiger Integerwert";
    return message;
}

} // namespace

int HexPairsToBytes(std::string_view text, std::uint8_t* buffer, int n) {
    int converted = 0;
    for (std::size_t pos = 0; converted < n && pos + 1 < text.size(); pos += 2) {
        const char high = text[pos];
        const char low = text[pos + 1];
        if (!IsPairChar(high) || !IsPairChar(low)) {
            break;
        }
        buffer[converted++] = PairValue(high, low);
    }
    return converted;
}

FiveByteCommandBytes FiveByteCommand(std::string_view joinedFields) {
    FiveByteCommandBytes bytes{};
    HexPairsToBytes(joinedFields, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

std::vector<std::uint8_t> HexCommand(std::string_view text) {
    std::vector<std::uint8_t> bytes(std::min(text.size() / 2, kMaxHexCommandBytes));
    HexPairsToBytes(text, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

std::uint8_t NmeaChecksum(std::string_view sentence) {
    std::uint8_t checksum = 0;
    for (std::size_t i = 1; i < sentence.size(); ++i) {
        checksum ^= static_cast<std::uint8_t>(sentence[i]);
    }
    return checksum;
}

std::string CompleteNmeaSentence(std::string_view sentence) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::uint8_t checksum = NmeaChecksum(sentence);
    std::string out;
    out.reserve(sentence.size() + 5);
    out.append(sentence);
    out.push_back('*');
    out.push_back(kDigits[checksum >> 4]);
    out.push_back(kDigits[checksum & 0x0F]);
    out.append("\r\n");
    return out;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    const std::string_view rest = SkipLeadingSpaces(text);
    if (const auto hexDigits = HexDigitsAfterPrefix(rest)) {
        return ParseHexDigits(*hexDigits);
    }
    return ParseDecimal(rest);
}

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error(ConversionMessage(text)) {}

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = ParseInteger(text)) {
        return *value;
    }
    throw ConversionError(text);
}

std::optional<std::string> ClampedFrequencyText(std::int32_t frequency) {
    if (frequency < kMinFrequency) {
        return std::to_string(kMinFrequency);
    }
    if (frequency > kMaxFrequency) {
        return std::to_string(kMaxFrequency);
    }
    return std::nullopt;
}

std::int32_t ClampFrequency(std::int32_t frequency) {
    return std::clamp(frequency, kMinFrequency, kMaxFrequency);
}

FiveByteCommandBytes FrequencyCommand(std::int32_t frequency) {
    const auto offset = static_cast<std::uint8_t>(ClampFrequency(frequency) - kMinFrequency);
    return {kCommandStart, kTuneCode, offset, kCommandSeparator, kTuneCode};
}

bool HoldsTunerCommand(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at + kFiveByteCommandSize <= bytes.size()) {
        if (bytes[at] != kCommandStart) {
            ++at;
            continue;
        }
        if (bytes[at + 1] == kTuneCode && bytes[at + 3] == kCommandSeparator &&
            bytes[at + 4] == kTuneCode) {
            return true;
        }
        at += kFiveByteCommandSize;
    }
    return false;
}

} // namespace kelvora
