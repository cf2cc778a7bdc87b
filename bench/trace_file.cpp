#include "trace_file.h"

#include <fstream>
#include <string_view>

namespace kelvora::bench {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "3F D3 92" to its bytes; nullopt for anything else.
std::optional<std::string> bytesOfHex(std::string_view text) {
    std::string bytes;
    while (!text.empty()) {
        if (text.size() < 2)
            return std::nullopt;
        int high = hexDigit(text[0]);
        int low = hexDigit(text[1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
        text.remove_prefix(2);
        if (!text.empty()) {
            if (text[0] != ' ')
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    return bytes;
}

} // namespace

std::string FrameLogLine(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string count = std::to_string(bytes.size());
    std::string line = "Rx " + count + "/" + count + ":  ";
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        line.push_back(kDigits[byte >> 4]);
        line.push_back(kDigits[byte & 0x0F]);
        line.push_back(' ');
    }
    return line;
}

std::optional<Trace> ReadTrace(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    Trace trace;
    std::string line;
    while (std::getline(file, line)) {
        std::string_view text(line);
        TraceUnit unit;
        if (text.starts_with("NMEA ")) {
            unit.kind = TraceUnit::Kind::Sentence;
            unit.paneLine = std::string(text.substr(5));
            unit.wire = unit.paneLine + "\r\n";
            ++trace.sentences;
        } else if (text.starts_with("FRAME ") || text.starts_with("REPLY ")) {
            auto bytes = bytesOfHex(text.substr(6));
            if (!bytes)
                return std::nullopt;
            unit.kind = text[0] == 'F' ? TraceUnit::Kind::Frame : TraceUnit::Kind::Reply;
            unit.wire = *bytes;
            unit.paneLine = FrameLogLine(*bytes);
            ++trace.frames;
        } else if (text.starts_with("NOISE ")) {
            auto bytes = bytesOfHex(text.substr(6));
            if (!bytes)
                return std::nullopt;
            unit.kind = TraceUnit::Kind::Noise;
            unit.paneLine = *bytes;
            unit.wire = *bytes + "\r\n";
            ++trace.noise;
        } else if (text.starts_with("TMC ")) {
            continue;
        } else {
            return std::nullopt;
        }
        trace.wireBytes += unit.wire.size();
        trace.units.push_back(std::move(unit));
    }
    return trace;
}

} // namespace kelvora::bench
