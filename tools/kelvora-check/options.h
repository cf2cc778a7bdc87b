#pragma once

// The command line of kelvora-check. Parsing is pure: it checks every value, so that a run
// starts only with options that make sense, and leaves ports and files alone.

#include "expectation.h"
#include "profile.h"
#include "statistics.h"
#include "ttff_trials.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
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
    // --for was given (here or in the profile): a replay reads the whole recording without it.
    bool durationGiven = false;
    bool untilPass = false;
    std::vector<Expectation> expectations;
    std::vector<UnitSerial> serials;
    bool json = false;
    std::string junitPath;
    std::string logDir;
    // Where each port's session is recorded as pcapng, one file per port named like its raw
    // log; empty for none.
    std::string recordDir;
    // Recorded sessions to replay instead of reading ports, in the order given.
    std::vector<std::string> replays;
    // Where each port's reporting cycles go as CSV and GPX, one file per port named like its
    // raw log; empty for none.
    std::string csvDir;
    std::string gpxDir;
    std::string eventList;
    std::string locationTable;
    bool help = false;
    bool version = false;
    // The product profile the options were read from first; see ParseOptions.
    std::string profile;
    // How long to keep trying to open a port that does not exist yet or is held elsewhere.
    std::chrono::milliseconds waitForPort{0};
    // What arrives for this long after the commands were sent is not counted.
    std::chrono::milliseconds settle{0};
    // How often a port that cannot be opened, or is lost while read, is opened again.
    int retries = 0;
    bool jsonLines = false;
    // The point cep50, cep95, 2drms and offset are measured from; the fixes' mean without.
    std::optional<history::Reference> reference;
    // TTFF trials before the run: this many times the reset command, each followed by the
    // wait for a 3D fix, up to the timeout.
    int ttffTrials = 0;
    std::vector<std::uint8_t> resetCommand;
    history::StartKind resetKind = history::StartKind::Manual;
    std::chrono::milliseconds ttffTimeout{120000};
};

struct ParsedOptions {
    Options options;
    std::string error; // a usage error, naming the option or expression
};

// Reads a profile's settings; ReadProfile in use, a stand-in in tests.
using ProfileLoader = std::function<profile::ProfileRead(const std::string& path)>;

// With --profile, the profile's settings are taken first and the command line's after them:
// an option given on the command line replaces the profile's value, and repeatable options
// (--expect and the commands) add to the profile's, which come first.
[[nodiscard]] ParsedOptions ParseOptions(std::span<const std::string_view> arguments,
                                         const ProfileLoader& loadProfile = profile::ReadProfile);

[[nodiscard]] std::string_view HelpText();

} // namespace kelvora::check
