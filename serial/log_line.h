#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvora {

// Two upper-case hexadecimal digits with a leading zero, as every byte is shown.
void AppendHexByte(std::string& out, std::uint8_t byte);

// The log line of a run of bytes sent ("Tx ") or received ("Rx "):
// prefix, done "/" count, a colon and two blanks, then each byte's two digits and a blank.
std::string FormatLogLine(std::string_view prefix, std::uint32_t done, std::uint32_t count,
                          std::span<const std::uint8_t> bytes);

} // namespace kelvora
