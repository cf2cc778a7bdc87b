// Feeds arbitrary text to the command byte builders: hex pairs into a guarded buffer, the
// five-byte and HEX commands, and the NMEA checksum completion, each against a plain
// reimplementation of its rule.

#include "commands.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {
namespace {

[[noreturn]] void Fail(const char* condition, int line) {
    std::fprintf(stderr, "fuzz_commands.cpp:%d: check failed: %s\n", line, condition);
    std::abort();
}

#define CHECK(condition) ((condition) ? void(0) : Fail(#condition, __LINE__))

// The value of a character from '0' to 'f' (0x30..0x66) in a pair: its hexadecimal digit, or -1
// for the characters between the digits and letters (":;<=>?@", "G".."Z", "[\]^_`").
int PairDigit(unsigned char c) {
    static const std::string_view kLower = "0123456789abcdef";
    const unsigned char lower = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
    const std::size_t at = kLower.find(static_cast<char>(lower));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Pair k is characters 2k and 2k+1; conversion stops at the first pair that is incomplete or
// has a character outside 0x30..0x66.
std::vector<std::uint8_t> ExpectedPairs(std::string_view text, int n) {
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < n; ++k) {
        const std::size_t first = 2 * static_cast<std::size_t>(k);
        if (first + 1 >= text.size()) {
            break;
        }
        const auto a = static_cast<unsigned char>(text[first]);
        const auto b = static_cast<unsigned char>(text[first + 1]);
        if (a < 0x30 || a > 0x66 || b < 0x30 || b > 0x66) {
            break;
        }
        const int value = 16 * PairDigit(a) + PairDigit(b);
        bytes.push_back(static_cast<std::uint8_t>(((value % 256) + 256) % 256));
    }
    return bytes;
}

// HexPairsToBytes writes bytes 0..converted-1 of the buffer and nothing else: checked in an
// allocation of exactly n bytes (for the address sanitizer) and between two guard zones filled
// with a pattern, once with each of two patterns so that no written value hides.
void CheckHexPairs(std::string_view text, int n) {
    const std::vector<std::uint8_t> expected = ExpectedPairs(text, n);
    const std::size_t room = static_cast<std::size_t>(std::max(n, 0));

    auto exact = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(room, 1));
    const int converted = HexPairsToBytes(text, exact.get(), n);
    CHECK(converted >= 0 && static_cast<std::size_t>(converted) == expected.size());
    CHECK(std::equal(expected.begin(), expected.end(), exact.get()));

    constexpr std::size_t kGuard = 64;
    for (const std::uint8_t pattern : {std::uint8_t{0x5A}, std::uint8_t{0xA5}}) {
        std::vector<std::uint8_t> memory(kGuard + room + kGuard, pattern);
        CHECK(HexPairsToBytes(text, memory.data() + kGuard, n) == converted);
        for (std::size_t i = 0; i < memory.size(); ++i) {
            const bool written = i >= kGuard && i - kGuard < expected.size();
            CHECK(memory[i] == (written ? expected[i - kGuard] : pattern));
        }
    }
}

std::string HexByte(std::uint8_t b) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

} // namespace
} // namespace kelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int pairs = static_cast<int>(std::min<std::size_t>(size / 2, 1 << 20));

    // The counts the handlers pass, and counts beyond the pairs the text holds.
    for (const int n : {-1, 0, 1, 5, pairs, std::min(pairs, 100), pairs + 3}) {
        CheckHexPairs(text, n);
    }

    const FiveByteCommandBytes five = FiveByteCommand(text);
    std::vector<std::uint8_t> expectedFive = ExpectedPairs(text, 5);
    expectedFive.resize(5, 0);
    CHECK(std::equal(five.begin(), five.end(), expectedFive.begin(), expectedFive.end()));

    const std::vector<std::uint8_t> hex = HexCommand(text);
    std::vector<std::uint8_t> expectedHex = ExpectedPairs(text, 100);
    expectedHex.resize(std::min<std::size_t>(size / 2, 100), 0);
    CHECK(hex == expectedHex);

    std::uint8_t checksum = 0;
    for (std::size_t i = 1; i < size; ++i) {
        checksum = static_cast<std::uint8_t>(checksum ^ data[i]);
    }
    CHECK(NmeaChecksum(text) == checksum);
    const std::string sentence = CompleteNmeaSentence(text);
    CHECK(sentence == std::string(text) + "*" + HexByte(checksum) + "\r\n");
    return 0;
}
