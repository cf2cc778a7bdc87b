#pragma once

// The command line of kelvora-check. Parsing is pure: it checks every value, so that a run
// starts only with options that make sense, and leaves ports and files alone.

#include "expectation.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::check {

// The serial number of the unit on a port, for the reports and the raw log's name.
struct UnitSerial {
    std::string port; // as given with --port
    std::string serial;
};

struct Options {
    std::vector<std::string> ports;
    std::uint32_t baud = 38400;
    // The commands to send once a port is open, in the order given, as their bytes.
    std::vector<std::vector<std::uint8_t>> commands;
    std::chrono::milliseconds duration{10000};
    bool untilPass = false;
    std::vector<Expectation> expectations;
    std::vector<UnitSerial> serials;
    bool json = false;
    std::string junitPath;
    std::string logDir;
    std::string eventList;
    std::string locationTable;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // a usage error, naming the option or expression
};

[[nodiscard]] ParsedOptions ParseOptions(std::span<const std::string_view> arguments);

[[nodiscard]] std::string_view HelpText();

} // namespace kelvora::check
