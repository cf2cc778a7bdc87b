#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kelvora::rds {

// The Unicode character of one byte of PS or RadioText: IEC 62106 Annex E, basic code table G0.
// 0x20..0x7D are ASCII except 0x24 (¤), 0x5E (―) and 0x60 (║); 0x7E is ¯; 0x80..0xFE are the
// table's accented letters and signs. Bytes without a character there are shown, not dropped:
// the control codes 0x00..0x1F and 0x7F as their control pictures (U+2400 + byte, U+2421), as
// the log panes show them, and the unassigned 0xFF as U+FFFD.
[[nodiscard]] char32_t CharToCodePoint(std::uint8_t code);

// Appends the UTF-8 bytes of one RDS character.
void AppendCharUtf8(std::string& out, std::uint8_t code);

// The UTF-8 text of RDS bytes, one character per byte.
[[nodiscard]] std::string BytesToUtf8(std::span<const std::uint8_t> bytes);

// Bytes that a station sends as UTF-8 (the long PS of group 15A), as text that is safe to show:
// every well-formed character as it came, each ill-formed part (a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate, a code point beyond U+10FFFF) as one
// U+FFFD, as Unicode recommends for replacing them, and the control codes 0x00..0x1F and 0x7F as
// their control pictures, as BytesToUtf8() shows them.
[[nodiscard]] std::string Utf8Text(std::span<const std::uint8_t> bytes);

} // namespace kelvora::rds
