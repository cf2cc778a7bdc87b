#pragma once

#include "gnss_sky.h"
#include "restart.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvora {

enum class FloodKind : std::uint8_t { Nmea, Frames, Mix };

struct Options {
    int baud = 38400;
    bool baudGiven = false;
    bool unpaced = false;
    double badChecksumPercent = 0.0;
    double noisePercent = 0.0;
    bool noFix = false;
    bool allSystems = false;
    bool gnGsv = false;
    bool standStill = false;
    std::optional<OutageSchedule> outage; // none: the mode's own, underpasses while driving
    std::optional<AzimuthSector> shadow;
    TtffSettings ttff;
    bool oddPi = false;
    std::optional<std::int64_t> piChangeSeconds;
    std::uint32_t loseTmcGroup = 0; // every Nth multi-group TMC message loses its second group
    std::optional<std::uint64_t> flood;
    std::optional<FloodKind> floodKind;
    std::string replayPath;
    std::optional<std::uint32_t> seed;
    std::string tracePath;
    bool startRds = false;
    bool waitForCommand = false;
    bool exitOnStdinEof = false;
    bool help = false;

    // The baud rate output is paced to; 0 when unpaced. A flood is unpaced unless a baud
    // rate was given.
    [[nodiscard]] int PacedBaud() const;
    // The outages and the shadow the receiver's surroundings hold.
    [[nodiscard]] Surroundings SurroundingsChosen() const;
};

struct ParsedOptions {
    Options options;
    std::string error; // empty when the arguments were valid
};

// The arguments after the program name.
[[nodiscard]] ParsedOptions ParseOptions(std::span<const std::string_view> arguments);

[[nodiscard]] std::string_view HelpText();

} // namespace kelvora
