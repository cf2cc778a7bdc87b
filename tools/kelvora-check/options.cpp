/*
 * Turns the command line, and a product profile if one is named, into one Options value or one
 * error text. Rules() ties an option name to a converter that checks the value and stores it;
 * ApplyArguments and ApplyProfile both go through that table, so a profile setting meets the same
 * checks as a typed option. An empty string means success throughout, and the first error ends the
 * parse. ParseOptions sets the order: arguments, then profile and arguments again on fresh
 * options, then the replay rules, and last the checks that need the final values of several
 * options. The help text is kept here too and repeats limits and defaults by hand.
 */
#include "options.h"

#include "commands.h"
#include "line_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

namespace kelvora::check {
namespace {

using Apply = std::function<std::string(Options&, std::string_view)>;

// One row of the option table. ApplyArguments decides from it how many arguments an option uses
// up, and the converter does the rest.
struct OptionRule {
    std::string_view name;
    // When false, "--name=value" is refused and apply gets an empty view.
    bool takesValue = false;
    // Returns an empty string once the value is stored, or the complete error text. It may have
    // changed the options before failing, so after an error they are not to be used as settings.
    Apply apply;
};

// Gives the converters one wording: "--retries 101" ends as "invalid value for --retries: '101' (0
// to 100)". The reason states what would be accepted, not what was found.
std::string Invalid(std::string_view option, std::string_view value, std::string_view why) {
    return "invalid value for " + std::string(option) + ": '" + std::string(value) + "' (" +
           std::string(why) + ")";
}

// Plain comparisons do not depend on the locale and can take a negative char, which std::isxdigit
// must not be given.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Hex pairs, blanks between them allowed; converted as the window's "Send HEX" converts.
std::string AddHexCommand(Options& o, std::string_view value) {
    // Blanks are dropped before the digits are paired, so their place does not matter: "FF 56" and
    // "F F5 6" both become "FF56", two bytes.
    std::string digits;
    for (char c : value) {
        if (c == ' ')
            continue;
        if (!IsHexDigit(c))
            return Invalid("--send-hex", value, "hex digits only");
        digits.push_back(c);
    }
    // An odd count would leave half a byte. "FF 5" has three digits and is refused, as is a value
    // of blanks only, which leaves no digits at all.
    if (digits.empty() || digits.size() % 2 != 0 || digits.size() / 2 > kMaxHexCommandBytes)
        return Invalid("--send-hex", value, "1 to 100 whole bytes");
    o.commands.push_back(HexCommand(digits));
    return {};
}

// The sentence without "*", checksum and line end; they are added as the window adds them.
// NMEA 0183 sentences begin with '$', or '!' for encapsulated data; the checksum covers what
// follows it, so a sentence without it would go out with a wrong checksum.
std::string AddNmeaCommand(Options& o, std::string_view value) {
    // An empty value also fails here, since it starts with neither character.
    if (!value.starts_with('$') && !value.starts_with('!'))
        return Invalid("--send-nmea", value, "a sentence begins with $ or !");
    // A lone "$" has nothing to send. A "*" or line end anywhere in the text is refused, because a
    // second checksum or line end would be added behind it. "$PMTK103" passes and goes out as
    // "$PMTK103*30" with CR LF.
    if (value.size() < 2 || value.find_first_of("*\r\n") != std::string_view::npos)
        return Invalid("--send-nmea", value, "a sentence without *checksum and line end");
    const std::string sentence = CompleteNmeaSentence(value);
    o.commands.emplace_back(sentence.begin(), sentence.end());
    return {};
}

// The number counts steps of 100 kHz, so 1013 means 101.3 MHz; "101.3" is not the form asked for.
// The tuning command joins the same list as the hex and NMEA commands, which keeps the order in
// which they were given.
std::string AddFrequencyCommand(Options& o, std::string_view value) {
    const std::optional<std::int32_t> frequency = ParseInteger(value);
    if (!frequency || *frequency < kMinFrequency || *frequency > kMaxFrequency)
        return Invalid("--freq", value, "875 to 1080, in 100 kHz");
    const FiveByteCommandBytes bytes = FrequencyCommand(*frequency);
    o.commands.emplace_back(bytes.begin(), bytes.end());
    return {};
}

std::string SetBaud(Options& o, std::string_view value) {
    std::uint32_t baud = 0;
    // std::from_chars skips no blanks, takes no "+" and reports overflow as an error. It stops
    // quietly at the first character it cannot use, so end must be compared with the end of the
    // text: "38400x" would otherwise pass as 38400.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), baud);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() ||
        !IsSupportedBaudRate(baud))
        return Invalid("--baud", value, "a rate the serial driver knows, such as 38400");
    o.baud = baud;
    return {};
}

// Besides the length, durationGiven records that it was asked for. An explicit "--for 10s" equals
// the default and could not be told from it by value; a replay, which by default runs through the
// whole recording, needs that difference.
std::string SetDuration(Options& o, std::string_view value) {
    const auto duration = ParseDuration(value);
    if (!duration)
        return Invalid("--for", value, "a duration such as 10s, 500ms, 2m or 1h");
    o.duration = *duration;
    o.durationGiven = true;
    return {};
}

// ParseExpectation words its own error, which is passed on unchanged instead of going through
// Invalid.
std::string AddExpectation(Options& o, std::string_view value) {
    ParsedExpectation parsed = ParseExpectation(value);
    if (!parsed.expectation)
        return parsed.error;
    o.expectations.push_back(std::move(*parsed.expectation));
    return {};
}

// PORT=SERIAL, PORT as given with --port.
std::string AddSerial(Options& o, std::string_view value) {
    // Only the first "=" divides, so "COM1=SN=5" gives port "COM1" and serial "SN=5". Both sides
    // must have text. Whether the port exists is left to CheckCombination, as its --port may come
    // later.
    const std::size_t eq = value.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == value.size())
        return Invalid("--serial", value, "PORT=SERIAL, such as COM1=SN1234");
    o.serials.push_back({std::string(value.substr(0, eq)), std::string(value.substr(eq + 1))});
    return {};
}

// Shared by the options that store plain text. Refusing an empty value catches "--csv=" and keeps
// an empty field free to mean that the option was not given.
std::string SetText(std::string& field, std::string_view option, std::string_view value) {
    if (value.empty())
        return std::string(option) + " needs a value";
    field = std::string(value);
    return {};
}

// Depends on the field being empty at the start of a pass. ParseOptions applies the arguments
// twice when a profile is named, and without its reset in between, the second pass would fail here
// on a single --profile.
std::string SetProfile(Options& o, std::string_view value) {
    if (!o.profile.empty())
        return "--profile is given twice; one profile describes one product";
    return SetText(o.profile, "--profile", value);
}

// Serves --wait-for-port, --settle and --ttff-timeout, which differ only in the field and the name
// in the message. Unlike SetDuration it does not record that the option was given.
std::string SetStationDuration(std::chrono::milliseconds& field, std::string_view option,
                               std::string_view value) {
    const auto duration = ParseDuration(value);
    if (!duration)
        return Invalid(option, value, "a duration such as 10s, 500ms, 2m or 1h");
    field = *duration;
    return {};
}

std::optional<double> ParseDecimal(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also reads "inf" and "nan" as numbers. NaN has to be stopped here, because
    // comparisons with it are false and it would slip through the range checks in SetReference.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// LAT,LON[,ALT]: degrees north and east, WGS-84, and metres above mean sea level.
std::string SetReference(Options& o, std::string_view value) {
    std::vector<std::optional<double>> parts;
    std::string_view rest = value;
    while (true) {
        const std::size_t comma = rest.find(',');
        // Without a further comma the length is npos, and substr then takes all that is left. An
        // empty piece becomes nullopt, so "52.5," yields two parts and is refused for the second.
        parts.push_back(ParseDecimal(rest.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    const bool numbers =
        std::all_of(parts.begin(), parts.end(), [](auto p) { return p.has_value(); });
    // The order of these tests matters: the parts are dereferenced only after all are known to
    // hold numbers and there are at least two. "52.5163,13.3777,34" gives three parts and passes;
    // "13.3777" alone stops at the count. Altitude has no range check.
    if (!numbers || parts.size() < 2 || parts.size() > 3 || std::abs(*parts[0]) > 90.0 ||
        std::abs(*parts[1]) > 180.0)
        return Invalid("--reference", value,
                       "LAT,LON[,ALT] in degrees and metres, such as 52.5163,13.3777,34");
    // Altitude stays empty when only two parts were given, which keeps "not given" apart from an
    // altitude of 0 m.
    history::Reference reference{*parts[0], *parts[1], std::nullopt};
    if (parts.size() == 3)
        reference.altitude = *parts[2];
    o.reference = reference;
    return {};
}

// More reopenings than this would hide a station fault instead of riding over a glitch.
constexpr int kMaxRetries = 100;

std::string SetRetries(Options& o, std::string_view value) {
    // A signed type lets "-1" be read as a number and then refused by the range. Zero is allowed
    // and means that a port is not opened again.
    int retries = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), retries);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() ||
        retries < 0 || retries > kMaxRetries)
        return Invalid("--retries", value, "0 to 100");
    o.retries = retries;
    return {};
}

// The most trials a port takes before its run; each may wait for a cold start.
constexpr int kMaxTtffTrials = 1000;

std::string SetTtffTrials(Options& o, std::string_view value) {
    // Starts at 1, unlike the retries: CheckCombination takes a count above zero as the sign that
    // trials were asked for.
    int trials = -1;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), trials);
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() || trials < 1 ||
        trials > kMaxTtffTrials)
        return Invalid("--ttff-trials", value, "1 to 1000");
    o.ttffTrials = trials;
    return {};
}

// MediaTek's PMTK restarts, which many receivers take: 101 hot, 102 warm, 103 cold (keeps
// nothing); anything else is a sentence ($ or ! first) or hex bytes, as the send options take.
std::string SetResetCommand(Options& o, std::string_view value) {
    constexpr std::array<
        std::pair<std::string_view, std::pair<std::string_view, history::StartKind>>, 3>
        kNamed = {{{"cold", {"$PMTK103", history::StartKind::Cold}},
                   {"warm", {"$PMTK102", history::StartKind::Warm}},
                   {"hot", {"$PMTK101", history::StartKind::Hot}}}};
    // The send converters append to the commands of the options they are given. A scratch object
    // catches the result; with o itself, the reset would also go out among the ordinary commands.
    Options converted;
    std::string error;
    // Stays Manual for sentences and hex bytes. Only the three names set a kind, so "$PMTK103"
    // typed out is Manual although "cold" sends the same sentence.
    o.resetKind = history::StartKind::Manual;
    if (const auto named = std::find_if(kNamed.begin(), kNamed.end(),
                                        [value](const auto& n) { return n.first == value; });
        named != kNamed.end()) {
        error = AddNmeaCommand(converted, named->second.first);
        o.resetKind = named->second.second;
    } else if (value.starts_with('$') || value.starts_with('!')) {
        error = AddNmeaCommand(converted, value);
    } else {
        error = AddHexCommand(converted, value);
    }
    // The converter's own text names --send-nmea or --send-hex, which the user did not type, so it
    // is used only as a sign of failure and replaced.
    if (!error.empty())
        return Invalid("--reset-command", value,
                       "cold, warm, hot, hex bytes or an NMEA sentence without *checksum");
    // front() is valid because both converters append exactly one command when they succeed.
    o.resetCommand = std::move(converted.commands.front());
    return {};
}

// The table is built on the first call and then never changed, so the pointers FindRule returns
// and the names collected in given stay valid until the program ends. A new option needs a row
// here and an entry in HelpText, and if it only concerns a port, also one in kPortOnly and a line
// in LeavePortSettingsAside.
const std::vector<OptionRule>& Rules() {
    static const std::vector<OptionRule> rules = {
        {"--port", true,
         [](Options& o, std::string_view v) {
             // Adds a slot first and fills it through SetText, so repeated options collect in
             // order. An empty value leaves an empty slot behind, but the error returned then ends
             // the parse.
             o.ports.emplace_back();
             return SetText(o.ports.back(), "--port", v);
         }},
        {"--baud", true, SetBaud},
        {"--send-hex", true, AddHexCommand},
        {"--send-nmea", true, AddNmeaCommand},
        {"--freq", true, AddFrequencyCommand},
        {"--for", true, SetDuration},
        {"--until-pass", false,
         [](Options& o, std::string_view) {
             o.untilPass = true;
             return std::string();
         }},
        {"--expect", true, AddExpectation},
        {"--serial", true, AddSerial},
        {"--json", false,
         [](Options& o, std::string_view) {
             o.json = true;
             return std::string();
         }},
        {"--junit", true,
         [](Options& o, std::string_view v) { return SetText(o.junitPath, "--junit", v); }},
        {"--log-dir", true,
         [](Options& o, std::string_view v) { return SetText(o.logDir, "--log-dir", v); }},
        {"--record-dir", true,
         [](Options& o, std::string_view v) { return SetText(o.recordDir, "--record-dir", v); }},
        {"--replay", true,
         [](Options& o, std::string_view v) {
             o.replays.emplace_back();
             return SetText(o.replays.back(), "--replay", v);
         }},
        {"--csv", true,
         [](Options& o, std::string_view v) { return SetText(o.csvDir, "--csv", v); }},
        {"--gpx", true,
         [](Options& o, std::string_view v) { return SetText(o.gpxDir, "--gpx", v); }},
        {"--event-list", true,
         [](Options& o, std::string_view v) { return SetText(o.eventList, "--event-list", v); }},
        {"--location-table", true,
         [](Options& o, std::string_view v) {
             return SetText(o.locationTable, "--location-table", v);
         }},
        {"--help", false,
         [](Options& o, std::string_view) {
             o.help = true;
             return std::string();
         }},
        {"--version", false,
         [](Options& o, std::string_view) {
             o.version = true;
             return std::string();
         }},
        {"--profile", true, SetProfile},
        {"--wait-for-port", true,
         [](Options& o, std::string_view v) {
             return SetStationDuration(o.waitForPort, "--wait-for-port", v);
         }},
        {"--settle", true,
         [](Options& o, std::string_view v) {
             return SetStationDuration(o.settle, "--settle", v);
         }},
        {"--retries", true, SetRetries},
        {"--reference", true, SetReference},
        {"--ttff-trials", true, SetTtffTrials},
        {"--reset-command", true, SetResetCommand},
        {"--ttff-timeout", true,
         [](Options& o, std::string_view v) {
             return SetStationDuration(o.ttffTimeout, "--ttff-timeout", v);
         }},
        {"--json-lines", false,
         [](Options& o, std::string_view) {
             o.jsonLines = true;
             return std::string();
         }},
    };
    return rules;
}

// Names must match exactly, with no abbreviations and no case folding. Returns nullptr for an
// unknown name; the callers word that error differently.
const OptionRule* FindRule(std::string_view name) {
    for (const OptionRule& rule : Rules()) {
        if (rule.name == name)
            return &rule;
    }
    return nullptr;
}

// Options that concern reading a port, and why a replay, which reads a recording, has no use
// for them.
struct PortOnly {
    std::string_view option;
    // Ends the error message after "cannot be used with --replay: ", so it is worded to follow a
    // colon.
    std::string_view why;
};
// These options and the fields reset in LeavePortSettingsAside must be kept in step: an option
// listed only here would be refused on the command line, yet take effect in a replay when a
// profile sets it.
constexpr std::array<PortOnly, 12> kPortOnly = {{
    {"--port", "a run reads ports or replays recordings, not both"},
    {"--baud", "a replay opens no port; the recording holds the bytes as they arrived"},
    {"--send-hex", "a replay sends nothing; the recording holds what was sent"},
    {"--send-nmea", "a replay sends nothing; the recording holds what was sent"},
    {"--freq", "a replay sends nothing; the recording holds what was sent"},
    {"--wait-for-port", "a replay has no port to wait for"},
    {"--retries", "a replay has no port to open again"},
    {"--settle", "a replay counts from the start of the recording"},
    {"--serial", "a replayed port is named after its recording"},
    {"--log-dir", "the recording already holds the bytes"},
    {"--record-dir", "the recording already holds the bytes"},
    {"--json-lines", "it streams ports while they are read; use --json for a replay"},
}};

// A profile describes a product, and its port settings are left aside in a replay; the same
// options given on the command line are a usage error.
void LeavePortSettingsAside(Options& o) {
    // Default-constructed options supply the defaults, so they are not repeated here and cannot
    // drift from those in Options.
    const Options plain;
    o.ports.clear();
    o.baud = plain.baud;
    o.commands.clear();
    o.waitForPort = plain.waitForPort;
    o.retries = plain.retries;
    o.settle = plain.settle;
    o.serials.clear();
    o.logDir.clear();
    o.recordDir.clear();
    o.jsonLines = false;
}

// Looks at the names typed on the command line, not at the values in Options, where a setting from
// the profile could not be told from a typed one. With several such options, the first in the
// order of kPortOnly is reported.
std::string CheckReplay(const std::vector<std::string_view>& given) {
    for (const PortOnly& rule : kPortOnly) {
        if (std::find(given.begin(), given.end(), rule.option) != given.end())
            return std::string(rule.option) +
                   " cannot be used with --replay: " + std::string(rule.why);
    }
    return {};
}

// Holds the checks that depend on more than one option. They run on the finished options, so
// "--ttff-trials 5" may stand before --reset-command, or the reset command may come from the
// profile.
std::string CheckCombination(const Options& o) {
    if (o.ports.empty() && o.replays.empty())
        return "no --port or --replay given";
    if (o.ttffTrials > 0 && o.resetCommand.empty())
        return "--ttff-trials needs --reset-command";
    if (o.untilPass && o.expectations.empty())
        return "--until-pass needs at least one --expect";
    // The port must match a --port text exactly. In a replay this loop has nothing to do, as the
    // serial numbers have been cleared by then.
    for (std::size_t i = 0; i < o.serials.size(); ++i) {
        const std::string& port = o.serials[i].port;
        if (std::find(o.ports.begin(), o.ports.end(), port) == o.ports.end())
            return "--serial " + port + "=" + o.serials[i].serial + ": no --port " + port;
        // Looking only at earlier entries compares each pair once and keeps an entry from being
        // compared with itself.
        for (std::size_t j = 0; j < i; ++j) {
            if (o.serials[j].port == port)
                return "--serial: port " + port + " is given two serial numbers";
        }
    }
    return {};
}

} // namespace

namespace {

// Applies the arguments to o; a usage error, or an empty text.
// The names of the options applied go to given.
std::string ApplyArguments(std::span<const std::string_view> arguments, Options& o,
                           std::vector<std::string_view>& given) {
    // The index also moves inside the loop, when an option takes the following argument as its
    // value.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // "--name=value" is taken as "--name value".
        std::string_view name = arguments[i];
        // Optional, because an empty inline value still counts as given: "--json=" is refused as a
        // value for a flag, while "--port=" goes on to SetText and is reported as missing its
        // value.
        std::optional<std::string_view> inlineValue;
        // Splits at the first "=" only, so "--expect=fix>=3d" gives the name "--expect" and the
        // value "fix>=3d".
        if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionRule* rule = FindRule(name);
        if (rule == nullptr)
            return "unknown option: " + std::string(arguments[i]);
        if (!rule->takesValue && inlineValue)
            return std::string(name) + " takes no value";
        // Guards the ++i below, which would otherwise read past the last argument.
        if (rule->takesValue && !inlineValue && i + 1 == arguments.size())
            return std::string(name) + " needs a value";
        // The following argument is taken whatever it starts with, so "--reference -33.8,151.2"
        // works with its leading minus sign.
        const std::string_view value = inlineValue        ? *inlineValue
                                       : rule->takesValue ? arguments[++i]
                                                          : std::string_view();
        if (std::string error = rule->apply(o, value); !error.empty())
            return error;
        given.push_back(rule->name);
        // Stops at --help or --version, so later arguments are not looked at, not even for errors.
        // A mistake before it is still reported.
        if (o.help || o.version)
            return {};
    }
    return {};
}

// Applies a profile's settings to o, each checked as the command line's option would be.
std::string ApplyProfile(const profile::ProfileRead& read, const std::string& path, Options& o) {
    if (!read.error.empty())
        return "--profile " + read.error;
    for (const profile::Setting& setting : read.settings) {
        const OptionRule* rule = FindRule(setting.option);
        std::string error =
            rule == nullptr ? "unknown option " + setting.option : rule->apply(o, setting.value);
        if (!error.empty())
            return "--profile " + path + ":" + std::to_string(setting.line) + ": " + error;
    }
    return {};
}

} // namespace

// The arguments are applied once to find the profile's path and, if there is one, a second time
// over its settings. A non-empty error in the result means the options are not to be used.
ParsedOptions ParseOptions(std::span<const std::string_view> arguments,
                           const ProfileLoader& loadProfile) {
    ParsedOptions parsed;
    std::vector<std::string_view> given;
    parsed.error = ApplyArguments(arguments, parsed.options, given);
    // Leaves before the profile is loaded, so --help and --version work even when the named
    // profile cannot be read.
    if (!parsed.error.empty() || parsed.options.help || parsed.options.version)
        return parsed;
    if (!parsed.options.profile.empty()) {
        // The profile first, then the command line again over it.
        const std::string path = parsed.options.profile;
        // Without this reset, the lists would keep the first pass's entries: one "--expect bad==0"
        // would be held twice. Applied over the profile, fields with a single value are
        // overwritten and lists grow.
        parsed.options = Options();
        parsed.error = ApplyProfile(loadProfile(path), path, parsed.options);
        // Drops the names from the first pass, as the second collects them again.
        given.clear();
        if (parsed.error.empty())
            parsed.error = ApplyArguments(arguments, parsed.options, given);
        if (!parsed.error.empty())
            return parsed;
    }
    // The recording may have been named in the profile, so a typed --port is refused in that case
    // too.
    if (!parsed.options.replays.empty()) {
        parsed.error = CheckReplay(given);
        // Must come before CheckCombination: a profile's serial number for COM1 would fail there,
        // since a replay has no --port COM1.
        LeavePortSettingsAside(parsed.options);
        if (!parsed.error.empty())
            return parsed;
    }
    parsed.error = CheckCombination(parsed.options);
    return parsed;
}

// The view refers to a string literal and stays valid for the whole run. The text begins right
// after the opening parenthesis so that no blank line precedes it, and it must not contain a
// closing parenthesis directly followed by a double quote, which would end the literal. Ranges
// such as 875 to 1080 and the defaults are written out, so a change to a constant has to be
// repeated here.
std::string_view HelpText() {
    return R"(Usage: kelvora-check --port PORT [--port PORT]... [options]
       kelvora-check --replay FILE [--replay FILE]... [options]

Reads GPS receivers with an FM tuner (RDS, TMC) on serial ports and judges them in numbers:
sentence statistics and rates, receiver frames, PI code and station, TMC messages, GNSS and
RDS status. Each port is read by its own reader and gets its own verdict.

  --port PORT            a COM name (COM1; KELVORA_PORTS maps names to devices) or a device
                         path; repeatable
  --baud N               line rate (default 38400; 8N1, no flow control, DTR and RTS off)
  --send-hex HEX         send these bytes once the port is open ("FF 56 78 78 56")
  --send-nmea SENTENCE   send an NMEA sentence ($ or ! first) with its checksum and CR LF
                         added
  --freq N               tune to N * 100 kHz (875 to 1080) with FF 46 nn 78 46
                         (commands go out in the order given)
  --for DURATION         read this long (default 10s; ms, s, m, h)
  --until-pass           end as soon as every expectation holds on every port
  --expect EXPR          an expectation, repeatable: gga.rate>=1, bad==0, fix>=3d,
                         sats.used>=4, snr.best>=35, ttff<=60s, pi==D392, ps=="WDR2",
                         tmc>=1, rds.groups>=10/s (see kelvora-check(1) for every name)
  --serial PORT=SN       the serial number of the unit on PORT (as given with --port), for
                         the reports and the raw log's name; repeatable
  --json                 write the result as JSON instead of text
  --junit FILE           also write a JUnit XML report: a test suite per port, with a case
                         for reading the port and one per expectation
  --log-dir DIR          keep the raw bytes of each port with time stamps in DIR/<port>.log
                         (DIR/<port>-<serial>.log with --serial)
  --record-dir DIR       record each port's session, the bytes both ways with their times,
                         as pcapng in DIR/<port>.pcapng (DIR/<port>-<serial>.pcapng with
                         --serial), which --replay and Wireshark read
  --replay FILE          judge a recorded session instead of a port: its received bytes at
                         their recorded times, as fast as the file reads; repeatable, one
                         port per file. --for limits the session time (default: all of it);
                         --ttff-trials times the recorded resets. Options for ports are
                         refused, and a profile's are left aside
  --csv DIR              write each port's reporting cycles as CSV to DIR/<port>.csv
                         (DIR/<port>-<serial>.csv with --serial)
  --gpx DIR              write each port's fixes as a GPX 1.1 track to DIR/<port>.gpx
  --reference LAT,LON[,ALT]  measure cep50, cep95, 2drms and offset from this point
                         (degrees, WGS-84; metres) instead of the fixes' mean
  --ttff-trials N        before the run, N times: send the reset command and time the first
                         2D and 3D fix (ttff.min, ttff.median, ttff.max, ttff2d.median)
  --reset-command CMD    cold, warm, hot ($PMTK103, $PMTK102, $PMTK101), an NMEA sentence
                         or hex bytes
  --ttff-timeout D       how long a trial waits for its 3D fix (default 120s)
  --event-list FILE      word the TMC messages with this event list
  --location-table DIR   word the TMC messages with this location table
  --profile FILE         take the product's options from a TOML profile first; options on
                         the command line replace its values, --expect and commands add
  --wait-for-port DURATION  keep trying this long to open a port that does not exist yet
                         or is held by another process
  --settle DURATION      discard what arrives this long after the commands were sent;
                         every figure counts from the end of it
  --retries N            open a port again up to N times when it cannot be opened or is
                         lost while read; it is counted afresh each time
  --json-lines           write each port's figures as one JSON line a second, then the
                         report as a last JSON line
  --help                 show this text
  --version              show the version

Exit status (when several apply, the first of 4, 2, 3, 1 is taken):
  0  every expectation held on every port
  1  an expectation did not hold
  2  interrupted: SIGINT (Ctrl+C), SIGTERM or SIGHUP ended the run early; the reports say
     so, with the verdict so far
  3  a port or output error: a port could not be opened or configured or was lost, a raw
     log or recording stopped, a replayed recording is damaged, or a report could not be
     written
  4  a usage error: an option, expression or file named on the command line
)";
}

} // namespace kelvora::check
