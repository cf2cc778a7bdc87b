#pragma once

// The figures of one port that a check reports and that expectations name: the sentence
// statistics, the receiver frames, the TMC messages, and the GNSS and RDS status. A snapshot
// taken from the port's reception at one moment; plain values, no Qt.

#include "gnss_status.h"
#include "rds_status.h"
#include "statistics.h"
#include "ttff_trials.h"
#include "unit_validity.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::check {

using Clock = gnss::Clock;
using TimePoint = gnss::TimePoint;

// A figure's value: unknown while the receiver has not told it, or when what it told is stale.
// Numbers of every kind but Text are in `number` (a dimension or quality as its ordinal, a
// duration in milliseconds).
struct FigureValue {
    bool known = false;
    double number = 0.0;
    std::string text; // Text; for an unknown value, why it is unknown when there is a reason
};

struct SentenceFigures {
    std::int64_t good = 0;
    std::int64_t bad = 0;
    FigureValue rate; // good sentences per second, see CycleRates
};

// A numeric figure's minimum, maximum and mean over the run, see RunSpread.
struct FigureSpread {
    FigureValue min;
    FigureValue max;
    FigureValue mean;
};

// The TTFF trials of a port (--ttff-trials): the times to the first 3D and 2D fix over the
// trials that found one, and how the trials ended.
struct TtffTrialFigures {
    bool run = false;         // any trial began
    std::size_t finished = 0; // ended with a 3D fix
    std::size_t timeouts = 0;
    history::TtffFigures threeD;
    history::TtffFigures twoD;
};

// How well the RDS station's groups arrive since it was confirmed, see rds::ReceptionQuality:
// the share of the groups sent that arrived over the last five seconds, the times until its PS
// and RadioText had arrived whole (milliseconds), groups passed on twice, and PS and RadioText
// segments out of sequence. Unknown, saying why, until measured.
struct RdsQualityFigures {
    FigureValue share;
    FigureValue psTime;
    FigureValue radioTextTime;
    FigureValue repeats;
    FigureValue outOfSequence;
};

struct PortFigures {
    std::chrono::milliseconds elapsed{0}; // since the port was opened
    std::uint64_t bytes = 0;
    std::array<SentenceFigures, kSentenceNames.size()> sentences{};
    std::int64_t bad = 0;           // bad sentences of every type (see JudgeLine)
    std::int64_t invalid = 0;       // lines that are no NMEA sentence, too long ones included
    std::int64_t lines = 0;         // every NMEA line, of any type
    std::int64_t frames = 0;        // every receiver frame, command answers included
    std::int64_t framesInvalid = 0; // neither an RDS group nor a command answer
    std::int64_t tmc = 0;           // TMC messages in the table, one per location

    gnss::Summary gnss;
    gnss::Fix fix;
    // Per gnss::Figure: whether the model calls it current, and how long ago it was reported.
    // A figure that is not current is judged unknown, whatever value it last had.
    struct Age {
        bool current = false;
        std::optional<std::chrono::milliseconds> since; // unknown when never reported
    };
    std::array<Age, gnss::kFigureCount> gnssAges{};
    // The satellites in view, as the GSV sets tell them: current while a good GSV came within
    // gnss::kSatelliteLifetime (after which the model lets its satellites go); a receiver that
    // sends no GSV has no count in view, not a count of 0.
    Age satellites;

    RdsQualityFigures rdsQuality;

    // The station's figures as the RDS model last heard them, judged like the GNSS ones: a
    // figure is known only while the station is received and has reported it since it was
    // last confirmed. A lost station's figures are unknown, saying how long ago its last group
    // came; the RadioText is known once every segment has arrived.
    rds::Reception reception = rds::Reception::None;
    std::array<Age, rds::kFigureCount> rdsAges{};
    std::optional<std::uint16_t> pi;
    std::string station; // the name the window shows for the PI code, "unknown" for others
    std::optional<std::string> ps;
    std::optional<std::uint8_t> pty;
    std::optional<std::string> radioText; // once a segment arrived; U+2591 where one is missing
    bool radioTextComplete = false;
    FigureValue rdsGroups; // groups per second over the last five seconds, see PortReception
    // The station's further figures, judged as the ones above.
    std::optional<std::uint8_t> ecc;
    std::optional<std::string> country; // named by the PI code and the ECC, when a table does
    std::optional<std::string> ptyn;    // once both segments arrived
    std::optional<std::string> longPs;  // once complete; ill-formed UTF-8 as U+FFFD
    std::optional<std::string> rtTitle; // the running item's, once its characters arrived
    std::optional<std::string> rtArtist;
    std::size_t otherNetworks = 0;

    // The TMC messages in words; filled only when an event list or location table is given.
    std::vector<std::string> tmcMessages;

    // The position and availability over the run's reporting cycles (see RunFigures in
    // port_reception.h); aroundReference when the spread is measured from --reference.
    history::PositionStatistics position;
    history::Availability availability;
    bool aroundReference = false;
    TtffTrialFigures ttff;

    // Per SpreadFigureNames(), the spread over the run; empty until RunSpread::FillIn.
    std::vector<FigureSpread> overRun;
};

// Below this many reporting cycles a share of them says too little: one cycle is 0 % or 100 %.
inline constexpr std::uint64_t kMinCyclesForAvailability = 20;

// How a figure is compared and written.
enum class FigureKind : std::uint8_t {
    Count,     // a whole number
    Rate,      // per second; a value may carry "/s"
    Duration,  // milliseconds; a value needs a unit: ms, s, m or h
    Decimal,   // DOP, SNR in dB-Hz
    Metres,    // a distance or altitude; a value may carry "m"
    Share,     // a share 0..1; a value may be a percentage such as "90%"
    Dimension, // gnss::FixDimension, ordered
    Quality,   // gnss::FixQuality, ordered
    Pi,        // a 16-bit code written in hex
    Text,      // compared as UTF-8 with == and != only
};

// The kind of a figure's name, or nothing for a name that no figure has. NAME.min and NAME.max
// have NAME's kind, NAME.mean too but for a count, whose mean is a decimal; a dimension or a
// quality has no mean.
[[nodiscard]] std::optional<FigureKind> KindOfFigure(std::string_view name);

// Every figure name, in the order of the documentation.
[[nodiscard]] std::vector<std::string_view> FigureNames();

// The figures followed over the run (every one but the texts, the PI code and the figures that
// already sum up the run, such as cep95), in the order of FigureNames().
[[nodiscard]] const std::vector<std::string_view>& SpreadFigureNames();

// The value of the named figure; unknown for a name that no figure has. NAME.min, NAME.max and
// NAME.mean are taken from overRun, unknown while it is empty.
[[nodiscard]] FigureValue ValueOfFigure(const PortFigures& figures, std::string_view name);

// The words of the fix dimensions in expressions and output: none, 2d, 3d, in their order.
[[nodiscard]] std::string_view DimensionWord(gnss::FixDimension dimension);
[[nodiscard]] std::optional<gnss::FixDimension> DimensionOfWord(std::string_view word);
// The words of the fix qualities: none, manual, simulated, dr, autonomous, precise, dgps,
// rtk-float, rtk-fixed, in their order (see gnss::FixQuality).
[[nodiscard]] std::string_view QualityWord(gnss::FixQuality quality);
[[nodiscard]] std::optional<gnss::FixQuality> QualityOfWord(std::string_view word);

// A value as the output writes it: "12", "1.0/s", "12.3s", "1.2", "2.9m", "98.0%", "3d", "dgps",
// "D392",
// "\"WDR 2\"", "unknown", or why it is unknown: "stale (12.0s old)" for a figure not reported
// lately, "lost (4.0s ago)" for the figures of a station that is no longer received (counted
// from its last group), "incomplete" for a RadioText with segments missing.
[[nodiscard]] std::string FormatValue(FigureKind kind, const FigureValue& value);

} // namespace kelvora::check
