#pragma once

// What the GNSS model knows of the receiver: the fix, the satellites in view and the figures a
// status window or a check tool shows. Plain values: every field that the receiver has not
// told, or told as an empty field, is unknown (std::nullopt), never zero.

#include "change_set.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvora::gnss {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// The satellite systems told apart, in the order of Summary::systems.
enum class System : std::uint8_t { Gps, Sbas, Glonass, Galileo, BeiDou, Qzss };
inline constexpr std::size_t kSystemCount = 6;
inline constexpr std::array<System, kSystemCount> kSystems = {
    System::Gps, System::Sbas, System::Glonass, System::Galileo, System::BeiDou, System::Qzss};

// The NMEA 0183 talkers whose sentences the model reads.
enum class Talker : std::uint8_t {
    GP, // GPS; its satellite lists also carry SBAS and QZSS
    GL, // GLONASS
    GA, // Galileo
    GB, // BeiDou (NMEA 4.11)
    BD, // BeiDou (earlier receivers)
    GQ, // QZSS
    GN, // combined solution of several systems
};
inline constexpr std::size_t kTalkerCount = 7;

// Whether a fix has a position and altitude, ordered NoFix < TwoD < ThreeD.
enum class FixDimension : std::uint8_t { NoFix, TwoD, ThreeD };

// What a fix rests on, as GGA quality and the NMEA 2.3 mode indicator of RMC and GLL name it.
// Ordered from nothing to the most accurate: manual input and a simulator give no position from
// satellites and count as no fix; dead reckoning estimates one from earlier fixes;
// quality >= Dgps means differential corrections or RTK.
enum class FixQuality : std::uint8_t {
    None,          // no fix, or one marked invalid: GGA quality 0, mode N, status V
    Manual,        // GGA quality 7, mode M
    Simulated,     // GGA quality 8, mode S
    DeadReckoning, // GGA quality 6, mode E
    Autonomous,    // GGA quality 1, mode A, or a status A without mode
    Precise,       // precise positioning service: GGA quality 3, mode P
    Dgps,          // GGA quality 2, mode D
    RtkFloat,      // GGA quality 5, mode F
    RtkFixed,      // GGA quality 4, mode R
};
inline constexpr std::size_t kFixQualityCount = 9;

// A fix whose quality gives a position: dead reckoning and better.
[[nodiscard]] constexpr bool HasPosition(FixQuality quality) {
    return quality >= FixQuality::DeadReckoning;
}

// Where the DOPs of the fix come from.
enum class DopSource : std::uint8_t {
    None, // no sentence told them
    Gsa,  // PDOP, HDOP and VDOP of a GSA of this or the previous reporting cycle
    Gga,  // HDOP of GGA alone, while no GSA came in this or the previous cycle
};

// Time of day in UTC as the receiver gives it: hhmmss.sss of NMEA 0183.
struct UtcTime {
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..60, 60 in a leap second
    int millisecond = 0;
    friend bool operator==(const UtcTime&, const UtcTime&) = default;
};

// The receiver's fix as decided for the current reporting cycle (see gnss_model.h). Position,
// altitude and motion are those of the last sentence that reported a valid fix; a sentence
// that marks its fix invalid changes only dimension, quality and time. Whether a figure is
// current the model tells apart (Model::IsCurrent).
struct Fix {
    // NoFix without a position; otherwise by GSA mode, or by GGA altitude when no GSA came;
    // TwoD when neither told.
    FixDimension dimension = FixDimension::NoFix;
    FixQuality quality = FixQuality::None;
    DopSource dopSource = DopSource::None;
    std::optional<UtcTime> time;                     // GGA, RMC, GLL, ZDA
    std::optional<std::chrono::year_month_day> date; // RMC, ZDA; rolls over with the time
    std::optional<double> latitude;                  // degrees, north positive
    std::optional<double> longitude;                 // degrees, east positive
    std::optional<double> altitude;                  // metres above mean sea level (GGA)
    std::optional<double> geoidSeparation;           // metres from the WGS84 ellipsoid up to
                                                     // mean sea level (GGA)
    std::optional<double> speed;                     // over ground, metres per second (RMC, VTG)
    std::optional<double> course;                    // over ground, degrees from true north
    std::optional<double> pdop;                      // by dopSource
    std::optional<double> hdop;
    std::optional<double> vdop;
    friend bool operator==(const Fix&, const Fix&) = default;
};

// One satellite signal as the last complete GSV set of its talker and signal reported it. A
// receiver that reports several signals (NMEA 4.10 signal id) lists a satellite once per
// signal.
struct SignalReport {
    System system = System::Gps;
    // The number within its system: GPS PRN 1..32, SBAS PRN 120..158, GLONASS slot 1..32,
    // Galileo 1..36, BeiDou 1..63, QZSS 1..10.
    std::uint8_t svid = 0;
    std::uint8_t signal = 0;      // NMEA 4.10 signal id 1..15; 0 when the set gave none
    std::optional<int> elevation; // degrees above the horizon, 0..90
    std::optional<int> azimuth;   // degrees from true north, 0..359
    std::optional<int> snr;       // carrier to noise, dB-Hz 0..99; unknown while not tracked
    // Listed by the receiver's GSA as used in the fix; unknown while no GSA lists are current.
    std::optional<bool> used;
    Talker talker = Talker::GP; // of the GSV set it came in
    TimePoint seen;             // when that set was last completed
    friend bool operator==(const SignalReport&, const SignalReport&) = default;
};

// Carrier-to-noise figures over satellites, each satellite counted once with its strongest
// signal; satellites without a known SNR are left out.
struct SnrFigures {
    int count = 0;              // satellites with a known SNR
    std::optional<double> mean; // dB-Hz
    std::optional<int> best;    // dB-Hz
};

struct SystemCounts {
    int inView = 0; // distinct satellites of the current GSV sets
    // Distinct satellites of the receiver's current GSA lists; unknown without them.
    std::optional<int> used;
};

// The figures of a status line or a check, in one value.
struct Summary {
    FixDimension dimension = FixDimension::NoFix;
    FixQuality quality = FixQuality::None;
    std::optional<double> pdop;
    std::optional<double> hdop;
    std::optional<double> vdop;
    std::array<SystemCounts, kSystemCount> systems{}; // indexed by System
    int inView = 0;
    // By the current GSA lists; without them the count of GGA field 7, which names no
    // satellites; unknown when neither told.
    std::optional<int> used;
    SnrFigures inViewSnr; // all satellites in view
    SnrFigures usedSnr;   // those of them used in the fix
    std::optional<std::chrono::milliseconds> timeToFirstFix;
    std::optional<std::chrono::milliseconds> fixAge;

    [[nodiscard]] const SystemCounts& Of(System system) const {
        return systems[static_cast<std::size_t>(system)];
    }
};

// Names for a status line or a check tool's output.
[[nodiscard]] constexpr std::string_view Name(System system) {
    constexpr std::array<std::string_view, kSystemCount> kNames = {"GPS",     "SBAS",   "GLONASS",
                                                                   "Galileo", "BeiDou", "QZSS"};
    return kNames[static_cast<std::size_t>(system)];
}
[[nodiscard]] constexpr std::string_view Name(FixQuality quality) {
    constexpr std::array<std::string_view, kFixQualityCount> kNames = {
        "no fix",  "manual input", "simulated", "dead reckoning", "autonomous",
        "precise", "DGPS",         "RTK float", "RTK fixed"};
    return kNames[static_cast<std::size_t>(quality)];
}
[[nodiscard]] constexpr std::string_view Name(FixDimension dimension) {
    constexpr std::array<std::string_view, 3> kNames = {"no fix", "2D", "3D"};
    return kNames[static_cast<std::size_t>(dimension)];
}

// The figures whose age the model keeps, each on its own (satellites keep theirs in
// SignalReport::seen).
enum class Figure : std::uint8_t {
    Time,     // UTC time of day and date
    Fix,      // dimension and quality
    Position, // latitude and longitude
    Altitude, // altitude and geoid separation
    Motion,   // speed and course
    Dop,      // PDOP, HDOP, VDOP
    Used,     // the used count and marks
};
inline constexpr std::size_t kFigureCount = 7;

// What a call to the model changed, so that a window repaints only what shows it.
enum class Change : std::uint8_t {
    Time,       // UTC date or time of day, or whether it is current
    Fix,        // fix dimension or quality, or the first fix arrived, or the fix became stale
    Position,   // latitude, longitude, altitude, geoid separation, or whether they are current
    Motion,     // speed, course, or whether they are current
    Dop,        // PDOP, HDOP, VDOP, their source, or whether they are current
    Satellites, // the satellites, their positions, SNR or used marks; counts in the summary
};

using Changes = ChangeSet<Change>;

} // namespace kelvora::gnss
