#include "options.h"

#include <array>
#include <charconv>
#include <functional>

namespace kelvora {
namespace {

template <typename Number> std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParsePercent(std::string_view text) {
    const auto value = ParseNumber<double>(text);
    if (!value || *value < 0.0 || *value > 100.0) {
        return std::nullopt;
    }
    return value;
}

std::string Invalid(std::string_view name, std::string_view value) {
    return "invalid value for " + std::string(name) + ": " + std::string(value);
}

// Whole seconds, with or without an "s" after them.
std::optional<std::int64_t> ParseSeconds(std::string_view text) {
    if (text.ends_with('s')) {
        text.remove_suffix(1);
    }
    return ParseNumber<std::int64_t>(text);
}

// "EVERY:LENGTH", LENGTH shorter than EVERY and not 0.
std::optional<OutageSchedule> ParseOutage(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto every = ParseSeconds(text.substr(0, colon));
    const auto length = ParseSeconds(text.substr(colon + 1));
    if (!every || !length || *length <= 0 || *length >= *every || *every > 86400) {
        return std::nullopt;
    }
    return OutageSchedule{*every, *length};
}

// "FROM-TO", whole degrees 0 to 359, FROM and TO apart.
std::optional<AzimuthSector> ParseSector(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto from = ParseNumber<int>(text.substr(0, dash));
    const auto to = ParseNumber<int>(text.substr(dash + 1));
    const auto inCircle = [](std::optional<int> degrees) {
        return degrees && *degrees >= 0 && *degrees < 360;
    };
    if (!inCircle(from) || !inCircle(to) || *from == *to) {
        return std::nullopt;
    }
    return AzimuthSector{*from, *to};
}

// Seconds to a fix, more than 0 and at most an hour.
std::string ApplyTtff(double& seconds, std::string_view name, std::string_view text) {
    const auto value = ParseNumber<double>(text);
    if (!value || !(*value > 0.0 && *value <= 3600.0)) {
        return Invalid(name, text);
    }
    seconds = *value;
    return {};
}

// Applies an option's value; returns an error message, or an empty one.
using Apply = std::function<std::string(Options&, std::string_view)>;

struct OptionRule {
    std::string_view name;
    bool takesValue = false;
    Apply apply;
};

const std::array<OptionRule, 26>& Rules() {
    static const std::array<OptionRule, 26> rules = {{
        {"--baud", true,
         [](Options& o, std::string_view v) {
             const auto baud = ParseNumber<int>(v);
             if (!baud || *baud <= 0) {
                 return Invalid("--baud", v);
             }
             o.baud = *baud;
             o.baudGiven = true;
             return std::string();
         }},
        {"--unpaced", false,
         [](Options& o, std::string_view) {
             o.unpaced = true;
             return std::string();
         }},
        {"--bad-checksum", true,
         [](Options& o, std::string_view v) {
             const auto percent = ParsePercent(v);
             o.badChecksumPercent = percent.value_or(0.0);
             return percent ? std::string() : Invalid("--bad-checksum", v);
         }},
        {"--noise", true,
         [](Options& o, std::string_view v) {
             const auto percent = ParsePercent(v);
             o.noisePercent = percent.value_or(0.0);
             return percent ? std::string() : Invalid("--noise", v);
         }},
        {"--no-fix", false,
         [](Options& o, std::string_view) {
             o.noFix = true;
             return std::string();
         }},
        {"--all-systems", false,
         [](Options& o, std::string_view) {
             o.allSystems = true;
             return std::string();
         }},
        {"--gn-gsv", false,
         [](Options& o, std::string_view) {
             o.gnGsv = true;
             return std::string();
         }},
        {"--stand-still", false,
         [](Options& o, std::string_view) {
             o.standStill = true;
             return std::string();
         }},
        {"--outage", true,
         [](Options& o, std::string_view v) {
             o.outage = ParseOutage(v);
             return o.outage ? std::string() : Invalid("--outage", v);
         }},
        {"--shadow", true,
         [](Options& o, std::string_view v) {
             o.shadow = ParseSector(v);
             return o.shadow ? std::string() : Invalid("--shadow", v);
         }},
        {"--ttff-cold", true,
         [](Options& o, std::string_view v) { return ApplyTtff(o.ttff.cold, "--ttff-cold", v); }},
        {"--ttff-warm", true,
         [](Options& o, std::string_view v) { return ApplyTtff(o.ttff.warm, "--ttff-warm", v); }},
        {"--ttff-hot", true,
         [](Options& o, std::string_view v) { return ApplyTtff(o.ttff.hot, "--ttff-hot", v); }},
        {"--odd-pi", false,
         [](Options& o, std::string_view) {
             o.oddPi = true;
             return std::string();
         }},
        {"--pi-change", true,
         [](Options& o, std::string_view v) {
             o.piChangeSeconds = ParseNumber<std::int64_t>(v);
             if (!o.piChangeSeconds || *o.piChangeSeconds <= 0) {
                 return Invalid("--pi-change", v);
             }
             return std::string();
         }},
        {"--lose-tmc-group", true,
         [](Options& o, std::string_view v) {
             const auto every = ParseNumber<std::uint32_t>(v);
             if (!every || *every == 0) {
                 return Invalid("--lose-tmc-group", v);
             }
             o.loseTmcGroup = *every;
             return std::string();
         }},
        {"--flood", true,
         [](Options& o, std::string_view v) {
             o.flood = ParseNumber<std::uint64_t>(v);
             return o.flood ? std::string() : Invalid("--flood", v);
         }},
        {"--flood-kind", true,
         [](Options& o, std::string_view v) {
             if (v == "nmea") {
                 o.floodKind = FloodKind::Nmea;
             } else if (v == "frames") {
                 o.floodKind = FloodKind::Frames;
             } else if (v == "mix") {
                 o.floodKind = FloodKind::Mix;
             } else {
                 return Invalid("--flood-kind", v);
             }
             return std::string();
         }},
        {"--replay", true,
         [](Options& o, std::string_view v) {
             o.replayPath = v;
             return v.empty() ? Invalid("--replay", v) : std::string();
         }},
        {"--seed", true,
         [](Options& o, std::string_view v) {
             o.seed = ParseNumber<std::uint32_t>(v);
             return o.seed ? std::string() : Invalid("--seed", v);
         }},
        {"--trace", true,
         [](Options& o, std::string_view v) {
             o.tracePath = v;
             return v.empty() ? Invalid("--trace", v) : std::string();
         }},
        {"--start-rds", false,
         [](Options& o, std::string_view) {
             o.startRds = true;
             return std::string();
         }},
        {"--wait-for-command", false,
         [](Options& o, std::string_view) {
             o.waitForCommand = true;
             return std::string();
         }},
        {"--exit-on-stdin-eof", false,
         [](Options& o, std::string_view) {
             o.exitOnStdinEof = true;
             return std::string();
         }},
        {"--help", false,
         [](Options& o, std::string_view) {
             o.help = true;
             return std::string();
         }},
        {"-h", false,
         [](Options& o, std::string_view) {
             o.help = true;
             return std::string();
         }},
    }};
    return rules;
}

const OptionRule* FindRule(std::string_view name) {
    for (const OptionRule& rule : Rules()) {
        if (rule.name == name) {
            return &rule;
        }
    }
    return nullptr;
}

std::string CheckCombination(const Options& options) {
    if (options.unpaced && options.baudGiven) {
        return "--unpaced and --baud exclude each other";
    }
    if (options.flood && !options.replayPath.empty()) {
        return "--flood and --replay exclude each other";
    }
    if (options.floodKind && !options.flood) {
        return "--flood-kind needs --flood";
    }
    const bool shapesLiveOutput = options.allSystems || options.gnGsv || options.oddPi ||
                                  options.piChangeSeconds || options.standStill || options.outage ||
                                  options.shadow;
    if (shapesLiveOutput && (options.flood || !options.replayPath.empty())) {
        return "--all-systems, --gn-gsv, --odd-pi, --pi-change, --stand-still, --outage and "
               "--shadow shape the live output, not --flood or --replay";
    }
    return {};
}

} // namespace

int Options::PacedBaud() const {
    if (unpaced || (flood && !baudGiven)) {
        return 0;
    }
    return baud;
}

Surroundings Options::SurroundingsChosen() const {
    Surroundings surroundings;
    // Driving passes an underpass now and then; standing still under open sky loses nothing.
    surroundings.outages = outage ? outage : standStill ? std::nullopt : surroundings.outages;
    surroundings.shadow = shadow;
    return surroundings;
}

ParsedOptions ParseOptions(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const OptionRule* rule = FindRule(arguments[i]);
        if (rule == nullptr) {
            parsed.error = "unknown option: " + std::string(arguments[i]);
            return parsed;
        }
        if (rule->takesValue && i + 1 == arguments.size()) {
            parsed.error = std::string(rule->name) + " needs a value";
            return parsed;
        }
        const std::string_view value = rule->takesValue ? arguments[++i] : std::string_view();
        parsed.error = rule->apply(parsed.options, value);
        if (!parsed.error.empty()) {
            return parsed;
        }
    }
    parsed.error = CheckCombination(parsed.options);
    return parsed;
}

std::string_view HelpText() {
    return R"(Usage: kelvora-receiver-sim [options]

Simulates a serial GPS receiver with an FM tuner for RDS and TMC on a pseudo-terminal.
Prints the path of the pseudo-terminal's slave side, then the line
KELVORA_PORTS=COM1=<path>, and sends what such a receiver sends, at 38400 baud:

  NMEA 0183  once a second, for a car driving between Cologne and Duesseldorf under GPS,
             GLONASS and Galileo satellites: GNGGA; GNGSA once per system with its used
             satellites and the NMEA 4.10 system ID (1 GPS, 2 GLONASS, 3 Galileo) last; a
             GSV set per system (GPGSV, GLGSV, GAGSV, four satellites a sentence), whose
             satellites rise, move and set slowly, with an SNR that changes and is empty
             while a satellite is not tracked; GNRMC, GNGLL, GNZDA. VTG (GNVTG) starts
             switched OFF (rate 0), so that a $PSRF103 switching VTG on shows at once.
             With --all-systems six systems, as an NMEA 4.11 receiver sends them.
             For 6 seconds in every 2 minutes the car is in an underpass: no satellite
             tracked and no fix (GGA quality 0, RMC and GLL status V, GSA mode 1, empty
             position fields); then the fix returns.
  RDS/TMC    frames 3F, PI, block B, C, D (each high byte first), 3F of the tuned station,
             11.4 a second as RDS carries them: groups
             0A  PS name in four segments; TP, TA (on in the first 30 s of every tenth
                 minute), MS and PTY; DI stereo and dynamic PTY; a method A list of seven
                 alternative frequencies
             1A  ECC E0 (Germany, with the PI codes' country D), every fourth time the
                 language 08 (German) instead; the programme item number of the item that
                 began at the last quarter hour of German local time
             2A  RadioText "Jetzt: <title> von <artist>", two songs taking turns every 3
                 minutes, a text shorter than 64 characters ended by 0D; German letters in
                 the RDS G0 table's codes (91 ae, 97 oe, 99 ue, 8D sz, D1 Ae, D7 Oe, D9 Ue,
                 82 e acute)
             3A  open data application RDS-TMC (AID CD46) in groups 8A, with the system
                 information in two variants in turn: location table 1, scope N and R;
                 service ID 5, table country D; and RT+ (AID 4BD7) in groups 11A
             4A  clock time at the start of every minute: MJD, UTC hour and minute, the
                 offset of German local time (CET, CEST in summer)
             8A  TMC: single-group messages, multi-group messages with labels 2 and 9,
                 tuning information, for the 40 locations of the sample location table
                 (data/sample: A 3 around Cologne and Duesseldorf), a new one every two
                 seconds or so, with events of the sample event list; every fourth
                 message is the next of five showcase messages at three of those
                 locations, in the other direction: multi-group messages with duration,
                 quantifier, length, speed limit, start and stop time, diversion route,
                 additional event and a control code, one replaced by a later one for
                 its location, direction and update class, and a cancellation (2047)
            10A  programme type name (PTYN) in two segments
            11A  RT+: the RadioText's title (content type 1) and artist (4), item running,
                 the item toggle changing with the RadioText
            14A  EON: WDR 3 (PI D3 93) and WDR 4 (D3 94, TP, a traffic announcement two
                 minutes after each of the tuned station's, 30 s long): PS, three
                 alternative frequencies (method A), PTY and TA; while WDR 4 announces,
                 14B with its TA and 14A with its PTY and TA take turns
            15A  long PS name in UTF-8, up to eight segments of four bytes, a name shorter
                 than 32 bytes ended by 0D
             In every 60 groups 21 0A, 11 2A, 21 8A, two 3A for TMC and five of the
             others (3A for RT+, 1A, 10A, 11A, 14A or 14B, 15A) in turn.

The tuner starts on, at 980 (98.0 MHz); RDS/TMC output begins with the start command.
Stations (frequencies in 100 kHz): 980 PI D3 92 WDR2, 1004 PI D3 91 EINSLIVE,
885 PI D3 95 WDR5, 1027 PI D3 A1 RADIONRW. Other frequencies receive no RDS.

With --stand-still the receiver stands on a roof in Cologne (50.9413 N, 6.9583 E, 53 m)
instead of driving: its reported position wanders around that point as a first-order
Gauss-Markov process per axis, 2.5 m standard deviation east and north each, 4 m up,
60 s correlation time; speed 0; HDOP from the geometry of the satellites used; no outage
unless --outage asks for them.

Commands understood:
  FF 56 78 78 56   start RDS/TMC output; also resumes all output after a stop
  FF 46 00 78 46   switch the radio off: no RDS until tuned again
  FF 46 nn 78 46   tune to 875 + nn (nn 01 to CD) and switch the radio on
  FF 53 78 78 53   stop all output, NMEA too, until the next start command
  $PSRF103,<msg>,00,<rate>,<cksum>*hh CR LF, with a correct checksum:
                   send message <msg> every <rate> seconds, 0 = never
                   (<msg> 00 GGA, 01 GLL, 02 GSA, 03 GSV, 04 RMC, 05 VTG, 08 ZDA)
  $PMTK101*32      hot start:  the fix is lost for --ttff-hot seconds (default 1)
  $PMTK102*31      warm start: fix and tracking lost, satellites listed from the almanac
                   and tracked as they are acquired; fix after --ttff-warm (default 30)
  $PMTK103*30      cold start: satellites listed only as they are acquired; fix after
                   --ttff-cold (default 32)
                   Each restart drops what waited to go out and sends $PMTK011,MTKGPS*08
                   and $PMTK010,001*2E; then GGA quality 0 and empty positions until the
                   time has passed, then a 2D fix (GSA mode 2) and one cycle later a 3D fix.
                   On stdout: "RESET <cold|warm|hot> at <UTC, ISO 8601 with ms>", then
                   "FIX 2d after S s" and "FIX 3d after S s", S the seconds from the
                   restart to the time tag of the cycle that first reported the fix.
Every five bytes beginning with FF are answered by an 11-byte frame:
  3F 41 <status> <the five command bytes> <frequency - 875> <flags> 3F
  status 06 done, 15 refused (unknown command, or a frequency above 1080);
  flags: bit 0 radio on, bit 1 RDS/TMC output on, bit 2 output stopped.
While output is stopped only the stop and the start command are answered.

Output is written without blocking: while nobody reads and the pseudo-terminal's buffer
is full, units are dropped, as a receiver keeps sending whether anyone listens. A unit
that went out in part is completed before anything else.

Options:
  --baud N             pace output to N baud, ten bits a byte (default 38400)
  --unpaced            send every unit as soon as it is due
  --bad-checksum PCT   give PCT percent of the NMEA sentences a wrong checksum
  --no-fix             the receiver never gets a fix: satellites are in view and tracked
                       as without this option, none is used; GGA quality 0, RMC and GLL
                       status V, GSA mode 1
  --all-systems        GPS, SBAS, GLONASS, Galileo, BeiDou and QZSS, as an NMEA 4.11
                       receiver sends them: GPGSV with GPS (1-32) and the EGNOS satellites
                       120, 123 and 136 on L1 C/A (signal ID 1), GPGSV with the GPS
                       satellites also tracked on L5 (signal ID 8), GLGSV (1), GAGSV (E1,
                       7), GBGSV (BeiDou 1-63, B1I, 1), GQGSV (QZSS 1-10, L1 C/A, 1), the
                       signal ID last in every GSV; GNGSA for systems 1 to 5 (4 BeiDou,
                       5 QZSS). SBAS satellites are tracked, never used.
  --stand-still        stand still with a wandering position instead of driving (above)
  --outage EVERY:LENGTH  lose every satellite and the fix for LENGTH seconds in every
                       EVERY seconds ("120s:6s" or "120:6"), driving or standing; without
                       it, driving has its underpasses (6 s in 2 min), standing none
  --shadow AZ1-AZ2     an obstacle hides the sky from azimuth AZ1 clockwise to AZ2 (whole
                       degrees, e.g. 330-30 for the north) below 45 degrees of elevation:
                       satellites there stay in view, but are neither tracked nor used
  --ttff-cold S, --ttff-warm S, --ttff-hot S
                       seconds from a restart to the first fix (above 0, at most 3600)
  --gn-gsv             GPS, SBAS and GLONASS satellites in one GNGSV set in the common
                       NMEA numbering (GPS 1-32, SBAS 33-64, GLONASS 65-96), without a
                       signal ID, as receivers before NMEA 4.10 send them; no L5 set
  --odd-pi             every 100th group (about every 9 s) is a group 0A of a distant
                       station, PI 82 03, PS "NPO 3FM", amid the tuned station's groups
  --pi-change SECONDS  SECONDS after the first group the tuned frequency carries the next
                       station's programme (980 then sends EINSLIVE's, 1004 WDR5's, 885
                       RADIONRW's, 1027 WDR2's): PI, PS and the rest change as after a
                       retune, while the replies still give the tuned frequency
  --noise PCT          after PCT percent of the units, send a line of 3 to 12 noise bytes
                       and CR LF. Noise never holds 3F, '$', CR, LF or an upper-case
                       letter, so lines and frames stay countable.
  --lose-tmc-group N   leave out the second group of every Nth multi-group TMC message,
                       so that a receiving ALERT-C decoder keeps it as incomplete
  --flood N            send N units (sentences and frames; noise lines come on top) as
                       fast as possible, unpaced unless --baud is given, never dropping
                       any; then print "FLOOD_DONE lines=L frames=F noise=K" on stdout
                       and stay idle
  --flood-kind KIND    nmea, frames or mix (default mix). A flood sends GPS alone
                       (GPGGA, GPGSA, GPGSV, GPRMC, GPVTG; a fix at all times unless
                       --no-fix) and groups 0A and 8A
  --replay FILE        send the bytes of FILE unchanged at the baud rate, never dropping
                       any; then print "REPLAY_DONE bytes=N" on stdout and stay idle.
                       A session recorded as pcapng (kelvora-check --record-dir; told by
                       its first bytes) plays at its recorded times instead: each chunk
                       the receiver sent goes out at its time since the recording began,
                       counted from the replay's start; what the tool sent is left out.
                       A damaged or cut-off session plays up to the damage, which stderr
                       names. --baud and --unpaced pace raw files only
  --seed N             seed of every random choice (default: clock and process id)
  --trace FILE         write one line per unit sent, flushed at once:
                       "NMEA <sentence without CR LF>", "FRAME <hex bytes>",
                       "REPLY <hex bytes>", "NOISE <hex bytes without CR LF>";
                       after each TMC frame what it carries: "TMC single loc=L dir=D
                       ext=E event=V", "TMC first loc=L dir=D ext=E event=V",
                       "TMC label2 len=N", "TMC label9 event2=N", "TMC free bits=HHHHHHH"
                       (28 bits of optional content) or "TMC tuning variant=N";
                       after the odd group of --odd-pi "RDS odd-pi pi=8203", after the
                       first group of --pi-change "RDS pi-change pi=P ps="NAME""
  --start-rds          RDS/TMC output on from the start
  --wait-for-command   send nothing until the first byte arrives from the tool
  --exit-on-stdin-eof  exit when standard input reaches its end
  --help               show this text

In flood and replay mode bytes from the tool only end --wait-for-command; commands are
not carried out.

On SIGINT or SIGTERM a summary goes to stderr and the exit code is 0:
  units sent: lines=L frames=F replies=R noise=K dropped=D
  GGA good=G bad=B     (and one such line each for GSA, GSV, RMC, VTG, GLL and ZDA)
lines are NMEA sentences, frames RDS groups, replies answers to commands; dropped units
were due while nobody read.
)";
}

} // namespace kelvora
