#pragma once

// What the GNSS model knows of the receiver: the fix, the satellites in view and the figures a
// status window or a check tool shows. Plain values: every field that the receiver has not
// told, or told as an empty field, is unknown (std::nullopt), never zero.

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

// What the position rests on, ordered from none to the most accurate, so that
// kind >= FixKind::Fix2D means a position from satellites and kind >= FixKind::Fix3D one
// with altitude or better. Differential and RTK fixes do not say 2D or 3D in their kind;
// Fix::dimension does.
enum class FixKind : std::uint8_t {
    None,          // no fix, or one marked invalid, entered by hand or simulated
    DeadReckoning, // estimated from earlier fixes: GGA quality 6, mode indicator E
    Fix2D,         // latitude and longitude: GSA mode 2, or a GGA without altitude
    Fix3D,         // with altitude: GSA mode 3, or a GGA with altitude
    Dgps,          // differential corrections: GGA quality 2, mode indicator D
    RtkFloat,      // GGA quality 5, mode indicator F
    RtkFixed,      // GGA quality 4, mode indicator R
};

// Whether a fix has altitude, ordered NoFix < TwoD < ThreeD.
enum class FixDimension : std::uint8_t { NoFix, TwoD, ThreeD };

// Time of day in UTC as the receiver gives it: hhmmss.sss of NMEA 0183.
struct UtcTime {
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..60, 60 in a leap second
    int millisecond = 0;
    friend bool operator==(const UtcTime&, const UtcTime&) = default;
};

// The receiver's fix. Position, altitude and motion are those of the last sentence that
// reported a valid fix; a sentence that marks its fix invalid changes only kind and time.
struct Fix {
    FixKind kind = FixKind::None;
    // NoFix with kind None; otherwise by GSA mode, or by GGA altitude when no GSA came; TwoD
    // when neither told.
    FixDimension dimension = FixDimension::NoFix;
    std::optional<UtcTime> time;                     // GGA, RMC, GLL, ZDA
    std::optional<std::chrono::year_month_day> date; // RMC, ZDA
    std::optional<double> latitude;                  // degrees, north positive
    std::optional<double> longitude;                 // degrees, east positive
    std::optional<double> altitude;                  // metres above mean sea level (GGA)
    std::optional<double> geoidSeparation;           // metres from the WGS84 ellipsoid up to
                                                     // mean sea level (GGA)
    std::optional<double> speed;                     // over ground, metres per second (RMC, VTG)
    std::optional<double> course;                    // over ground, degrees from true north
    std::optional<double> pdop;                      // GSA
    std::optional<double> hdop;                      // GSA, GGA
    std::optional<double> vdop;                      // GSA
    friend bool operator==(const Fix&, const Fix&) = default;
};

// One satellite signal of the last complete GSV set of its talker and signal. A receiver
// that reports several signals (NMEA 4.10 signal id) lists a satellite once per signal.
struct Satellite {
    System system = System::Gps;
    // The number within its system: GPS PRN 1..32, SBAS PRN 120..158, GLONASS slot 1..32,
    // Galileo 1..36, BeiDou 1..63, QZSS 1..10.
    std::uint8_t svid = 0;
    std::uint8_t signal = 0;      // NMEA 4.10 signal id 1..15; 0 when the set gave none
    std::optional<int> elevation; // degrees above the horizon, 0..90
    std::optional<int> azimuth;   // degrees from true north, 0..359
    std::optional<int> snr;       // carrier to noise, dB-Hz 0..99; unknown while not tracked
    bool used = false;            // listed by the receiver's GSA as used in the fix
    Talker talker = Talker::GP;   // of the GSV set it came in
    TimePoint seen;               // when that set was last completed
    friend bool operator==(const Satellite&, const Satellite&) = default;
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
    int used = 0;   // distinct satellites of the receiver's current GSA lists
};

// The figures of a status line or a check, in one value.
struct Summary {
    FixKind kind = FixKind::None;
    FixDimension dimension = FixDimension::NoFix;
    std::optional<double> pdop;
    std::optional<double> hdop;
    std::optional<double> vdop;
    std::array<SystemCounts, kSystemCount> systems{}; // indexed by System
    int inView = 0;
    int used = 0;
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
[[nodiscard]] constexpr std::string_view Name(FixKind kind) {
    constexpr std::array<std::string_view, 7> kNames = {
        "no fix", "dead reckoning", "2D", "3D", "DGPS", "RTK float", "RTK fixed"};
    return kNames[static_cast<std::size_t>(kind)];
}

// What a call to the model changed, so that a window repaints only what shows it.
enum class Change : std::uint8_t {
    Time,       // UTC date or time of day
    Fix,        // fix kind or dimension, or the first fix arrived
    Position,   // latitude, longitude, altitude, geoid separation
    Motion,     // speed, course
    Dop,        // PDOP, HDOP, VDOP
    Satellites, // the satellites, their positions, SNR or used marks; counts in the summary
};

class Changes {
public:
    void Add(Change change) { bits_ |= Bit(change); }
    [[nodiscard]] bool Has(Change change) const { return (bits_ & Bit(change)) != 0; }
    [[nodiscard]] bool Any() const { return bits_ != 0; }
    Changes& operator|=(Changes other) {
        bits_ |= other.bits_;
        return *this;
    }
    friend bool operator==(Changes, Changes) = default;

private:
    static constexpr std::uint8_t Bit(Change change) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(change));
    }
    std::uint8_t bits_ = 0;
};

} // namespace kelvora::gnss
