#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The bytes of the commands sent to the receiver, built from the texts of the main window's
// fields. Texts are 8-bit (Latin-1) byte strings; nothing here touches the port or the window.
namespace kelvora {

inline constexpr std::size_t kFiveByteCommandSize = 5;
inline constexpr std::size_t kMaxHexCommandBytes = 100;
inline constexpr std::int32_t kMinFrequency = 875;  // 87.5 MHz, in units of 100 kHz
inline constexpr std::int32_t kMaxFrequency = 1080; // 108.0 MHz

using FiveByteCommandBytes = std::array<std::uint8_t, kFiveByteCommandSize>;

// Converts up to n pairs of characters at the start of text into bytes 0 .. n-1 of buffer and
// returns how many it converted. Stops at the first pair that lacks a character or has one
// outside '0'..'f' (0x30..0x66); buffer bytes from there on are left as they were. Inside that
// range a character that is no hexadecimal digit counts as -1, and the pair gives
// (16 * a + b) modulo 256.
int HexPairsToBytes(std::string_view text, std::uint8_t* buffer, int n);

// "Send 01" / "Send 02": the pairs of the five fields joined; unconverted bytes are 0.
[[nodiscard]] FiveByteCommandBytes FiveByteCommand(std::string_view joinedFields);

// "Send HEX": one byte per pair, at most the first kMaxHexCommandBytes pairs; an odd last
// character is dropped and unconverted bytes are 0.
[[nodiscard]] std::vector<std::uint8_t> HexCommand(std::string_view text);

// NMEA 0183 checksum: exclusive-or of every character after the first, whatever the first is.
[[nodiscard]] std::uint8_t NmeaChecksum(std::string_view sentence);

// The sentence followed by "*", its checksum as two upper-case hex digits, CR and LF.
[[nodiscard]] std::string CompleteNmeaSentence(std::string_view sentence);

// Reads text as a 32-bit whole number: leading spaces (0x20 only) skipped, then either decimal
// digits with an optional sign, or hex digits after "$", "x", "X", "0x" or "0X" without a sign;
// nothing after the digits. Hex takes up to FFFFFFFF and keeps the bit pattern, so "$FFFFFFFF"
// reads as -1. Empty text, any other character or a value out of range gives nullopt.
[[nodiscard]] std::optional<std::int32_t> ParseInteger(std::string_view text);

// A text that ParseInteger rejects. what() is UTF-8; the text is taken as Latin-1.
struct ConversionError : std::runtime_error {
    explicit ConversionError(std::string_view text);
};

// ParseInteger, throwing ConversionError when the text is not a whole number.
[[nodiscard]] std::int32_t StrToInt(std::string_view text);

// The text the frequency field is set to when focus leaves it: "875" below the range, "1080"
// above it, nullopt when the value is in range and the text stays as typed.
[[nodiscard]] std::optional<std::string> ClampedFrequencyText(std::int32_t frequency);

[[nodiscard]] std::int32_t ClampFrequency(std::int32_t frequency);

// "Set Freq.": FF 46, clamped frequency - 875 (00..CD), 78 46.
[[nodiscard]] FiveByteCommandBytes FrequencyCommand(std::int32_t frequency);

// Whether bytes sent to the receiver retune its tuner or switch it off: they hold a frequency
// command FF 46 xx 78 46 (xx = 00 switches the radio off), read as the receiver splits what it
// is sent, five bytes from each FF on. Any send path may carry one.
[[nodiscard]] bool HoldsTunerCommand(std::span<const std::uint8_t> bytes);

} // namespace kelvora
