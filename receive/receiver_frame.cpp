#include "receiver_frame.h"

#include "serial/log_line.h"
#include "stream_splitter.h"

#include <array>
#include <cassert>
#include <cstddef>

namespace kelvora {
namespace {

// Byte positions inside a frame; position 0 is the opening 0x3F.
constexpr std::size_t kPiHigh = 1;
constexpr std::size_t kBlockB = 3;
constexpr std::size_t kBlockC = 5;
constexpr std::size_t kBlockD = 7;

// IEC 62106: block B carries the group type code in bits 15..12 and B0 in bit 11; group type 8
// with B0 = 0 (version A) gives 0b10000 in bits 15..11.
constexpr unsigned kGroupShift = 11;
constexpr unsigned kGroup8A = 0b10000;

struct Station {
    std::string_view PiText;
    std::string_view Name;
};

constexpr std::array<Station, 3> kStations = {{
    {"D3 91", "EINSLIVE"},
    {"D3 92", "WDR2"},
    {"D3 95", "WDR5"},
}};

constexpr std::string_view kUnknownStation = "unknown";

std::uint16_t ReadWord(std::span<const std::uint8_t> frame, std::size_t high) {
    return static_cast<std::uint16_t>(frame[high] << 8 | frame[high + 1]);
}

std::string PiText(std::span<const std::uint8_t> frame) {
    std::string text;
    AppendHexByte(text, frame[kPiHigh]);
    text.push_back(' ');
    AppendHexByte(text, frame[kPiHigh + 1]);
    return text;
}

std::string_view StationName(std::string_view piText) {
    for (const Station& station : kStations) {
        if (station.PiText == piText) {
            return station.Name;
        }
    }
    return kUnknownStation;
}

} // namespace

std::string ReceiverFrameLogLine(std::span<const std::uint8_t> frame) {
    const auto length = static_cast<std::uint32_t>(frame.size());
    return FormatLogLine("Rx ", length, length, frame);
}

FrameReadout ReadReceiverFrame(std::span<const std::uint8_t> frame) {
    assert(frame.size() >= static_cast<std::size_t>(kMinFrameLength));
    FrameReadout readout;
    readout.PiText = PiText(frame);
    readout.StationName = StationName(readout.PiText);
    readout.B = ReadWord(frame, kBlockB);
    readout.C = ReadWord(frame, kBlockC);
    readout.D = ReadWord(frame, kBlockD);
    readout.IsGroup8A = (readout.B >> kGroupShift) == kGroup8A;
    return readout;
}

FrameReadout DecodeReceiverFrame(std::span<const std::uint8_t> frame,
                                 KelvoraDataFunctions& tmcData) {
    FrameReadout readout = ReadReceiverFrame(frame);
    if (readout.IsGroup8A) {
        tmcData.DecodeTmcGroup(readout.B, readout.C, readout.D);
    }
    return readout;
}

} // namespace kelvora
