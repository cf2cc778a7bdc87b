#pragma once

#include "tmc/tmc_table.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvora {

// What the window shows of one receiver frame.
struct FrameReadout {
    std::string PiText;           // PI code as "XX XX"
    std::string_view StationName; // name of a known PI code, else "unknown"
    std::uint16_t B = 0;          // RDS block B
    std::uint16_t C = 0;          // RDS block C
    std::uint16_t D = 0;          // RDS block D
    bool IsGroup8A = false;       // block B names RDS group 8A, the TMC group
};

// The log line of a whole frame, delimiters included: "Rx n/n:  " and each byte's digits.
[[nodiscard]] std::string ReceiverFrameLogLine(std::span<const std::uint8_t> frame);

// Reads PI code and blocks B, C, D from a frame of at least kMinFrameLength bytes.
[[nodiscard]] FrameReadout ReadReceiverFrame(std::span<const std::uint8_t> frame);

// Reads the frame and hands a group 8A to the TMC table.
FrameReadout DecodeReceiverFrame(std::span<const std::uint8_t> frame,
                                 KelvoraDataFunctions& tmcData);

} // namespace kelvora
