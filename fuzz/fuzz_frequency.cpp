// Feeds arbitrary text to the reading of the frequency field: ParseInteger must accept exactly
// the whole-number forms, with their values, that a reference built on std::from_chars
// accepts; StrToInt must throw ConversionError with its message exactly when ParseInteger
// gives nothing; and the clamping and the frequency command must follow from the value.

#include "commands.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kelvora {
namespace {

[[noreturn]] void Fail(const char* condition, int line) {
    std::fprintf(stderr, "fuzz_frequency.cpp:%d: check failed: %s\n", line, condition);
    std::abort();
}

#define CHECK(condition) ((condition) ? void(0) : Fail(#condition, __LINE__))

// Parses all of digits, or nothing.
template <typename Integer>
std::optional<Integer> WholeFromChars(std::string_view digits, int base) {
    Integer value{};
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Leading spaces; then "0x", "0X", "$", "x" or "X" and hexadecimal digits up to FFFFFFFF, taken
// as a 32-bit pattern; or an optional "+" or "-" and decimal digits within the int32 range.
// Nothing may follow the digits.
std::optional<std::int32_t> Reference(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    std::optional<std::string_view> hexDigits;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hexDigits = text.substr(2);
    } else if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
        hexDigits = text.substr(1);
    }
    if (hexDigits) {
        // from_chars takes no sign and no prefix for an unsigned type.
        const auto pattern = WholeFromChars<std::uint32_t>(*hexDigits, 16);
        if (!pattern) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(*pattern);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    // from_chars takes a leading "-" for a signed type, and nothing else before the digits.
    return WholeFromChars<std::int32_t>(text, 10);
}

std::string ExpectedMessage(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            quoted += c;
        } else {
            quoted += static_cast<char>(0xC0 | (code >> 6));
            quoted += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return quoted + "' ist kein g\xC3\xBCltiger Integerwert";
}

} // namespace
} // namespace kelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<std::int32_t> expected = Reference(text);
    const std::optional<std::int32_t> parsed = ParseInteger(text);
    CHECK(parsed == expected);

    try {
        const std::int32_t value = StrToInt(text);
        CHECK(parsed.has_value() && value == *parsed);
    } catch (const ConversionError& error) {
        CHECK(!parsed.has_value());
        // what() is a C string: a zero byte in the text ends the message there.
        const std::string message = ExpectedMessage(text);
        CHECK(std::string_view(error.what()) == message.substr(0, message.find('\0')));
    }

    if (parsed) {
        const std::int32_t f = *parsed;
        const std::optional<std::string> clamped = ClampedFrequencyText(f);
        if (f < 875) {
            CHECK(clamped == "875");
        } else if (f > 1080) {
            CHECK(clamped == "1080");
        } else {
            CHECK(!clamped.has_value());
        }
        const std::int32_t inRange = f < 875 ? 875 : (f > 1080 ? 1080 : f);
        const FiveByteCommandBytes command = FrequencyCommand(f);
        CHECK(command[0] == 0xFF && command[1] == 0x46 && command[3] == 0x78 && command[4] == 0x46);
        CHECK(command[2] == inRange - 875);
    }
    return 0;
}
