#include "log_line.h"

namespace kelvora {

void AppendHexByte(std::string& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

std::string FormatLogLine(std::string_view prefix, std::uint32_t done, std::uint32_t count,
                          std::span<const std::uint8_t> bytes) {
    std::string line;
    line.reserve(prefix.size() + 24 + bytes.size() * 3);
    line.append(prefix);
    line.append(std::to_string(done));
    line.push_back('/');
    line.append(std::to_string(count));
    line.append(":  ");
    for (std::uint8_t byte : bytes) {
        AppendHexByte(line, byte);
        line.push_back(' ');
    }
    return line;
}

} // namespace kelvora
