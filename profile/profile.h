#pragma once

// A product profile: one TOML file per product variant that holds what kelvora-check's command
// line can say about the product (not its ports), for example
//
//     baud = 38400
//     for = "30s"
//     settle = "2s"
//     until-pass = true
//     expect = ["gga.rate>=1", "fix>=3d", "pi==D392"]
//     send = [{ hex = "FF 56 78 78 56" }, { nmea = "PSRF103,00,00,01,01" }, { freq = 1017 }]
//     event-list = "events.dat"
//     location-table = "lt"
//
// Each key is an option's name without "--" and is turned into that option with its value as
// text, so that the command line's rules check the values; "send" keeps the commands' order.
// The file is data from outside: its size is capped, it must be UTF-8 text, and a key that no
// option has is an error, so that a typo never drops an expectation unnoticed.

#include <string>
#include <string_view>
#include <vector>

namespace kelvora::profile {

// Larger than any profile a person writes; a file beyond it is not a profile.
inline constexpr std::size_t kMaxProfileBytes = 64 * 1024;

// One option as the profile gives it: "--expect" with "fix>=3d", from line 5.
struct Setting {
    std::string option;
    std::string value; // empty for a flag
    int line = 0;
};

struct ProfileRead {
    std::vector<Setting> settings; // in the order of the file
    std::string error;             // "FILE:LINE: what is wrong", or "FILE: ..." without a line
};

// Reads a profile from text; name is the file's name for the messages. Relative paths
// (event-list, location-table) are taken from baseDir, the file's directory, unless empty.
[[nodiscard]] ProfileRead ParseProfile(std::string_view text, std::string_view name,
                                       std::string_view baseDir);

// Reads the regular file at path and parses it: a missing, unreadable, empty, oversized or
// binary file, or one that is not a regular file, is an error that names it.
[[nodiscard]] ProfileRead ReadProfile(const std::string& path);

} // namespace kelvora::profile
