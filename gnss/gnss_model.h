#pragma once

// The receiver's GNSS status as its NMEA 0183 sentences tell it, for the Receiver Status
// window and the check tool. Fed one line at a time on the main thread; allocates nothing
// after construction.
//
// Read are GGA, RMC, GSA, GSV, VTG, GLL and ZDA of the talkers GP, GL, GA, GB, BD, GQ and GN,
// and only sentences whose checksum is correct. A sentence sets only the fields it carries;
// an empty or unreadable field (out of range, "nan", an exponent) makes that field unknown.
// Position, altitude, speed and course are taken only from sentences that report a valid
// fix with a readable position, so that after a lost fix they remain those of the last one,
// no longer current (IsCurrent).
//
// Reporting cycles, as gpsd tells them apart: GGA, RMC, GLL and ZDA carry the UTC time of
// their epoch, and one whose time differs from the current cycle's starts a new cycle; GSA,
// GSV and VTG belong to the cycle they arrive in. The fix is decided per cycle rather than
// by whichever sentence came last: each source (GGA quality, an RMC or GLL mode indicator,
// an RMC or GLL status without mode, GSA mode, GGA altitude, GSA DOPs, GGA HDOP) keeps its
// latest report with the cycle it came in, and counts while that cycle is the current or the
// previous one, so that a source that has not yet spoken in a new cycle still counts with
// what it said in the last. Among the sources that count, the most specific decides (see
// DecideFix). DOPs come from GSA while a GSA told them in this or the previous cycle, else
// from GGA's HDOP alone; Fix::dopSource says which.
//
// Satellites: each complete GSV set (see gsv_sets.h) replaces the signal reports of its
// talker and signal id. The used marks come from GSA, read by its structure: twelve
// satellite fields, further ones on receivers that list more (only after twelve filled ones,
// while a field is a whole number followed by at least three more), then PDOP, HDOP and
// VDOP, then the NMEA 4.10 system id where the next field is one hexadecimal digit. Anything
// else after the DOPs is passed over, and the talker names the system. A GP or GN talker's
// numbers are read by their range (see satellite_numbers.h). A GSA replaces the marks of
// the systems it is about: its system id or talker, and the systems of the satellites it
// lists; a GN GSA without system id and without satellites is about every system. The GSA
// sentences that follow one another add up, so that each of a receiver's several GSA of one
// epoch counts. Without current GSA lists the used marks are unknown, and the used count is
// GGA's, which names no satellites. Satellites not reported for kSatelliteLifetime, and a
// system's used marks or GGA's count not renewed for that long, age out.
//
// Ageing: each figure (see Figure) knows when it was last reported, and is current for
// StaleAfter(): kStaleCycles of the receiver's reporting period, measured from the starts of
// its cycles, and never less than kMinStaleAfter. Position, altitude and motion are current
// only while the fix is. The window calls Tick on its timer so that ageing shows.
//
// Units: degrees, metres, metres per second, dB-Hz; see gnss_status.h.

#include "fix_status.h"
#include "gnss_status.h"
#include "gsv_sets.h"
#include "nmea_reader.h"
#include "satellite_numbers.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelvora::gnss {

// Some receivers send GSV only every fifth second; their satellites must not blink out
// between two sets.
inline constexpr std::chrono::seconds kSatelliteLifetime{10};

// The reporting period assumed until two cycles have been seen: NMEA receivers default to one
// epoch a second.
inline constexpr std::chrono::milliseconds kDefaultCyclePeriod{1000};
// A figure not reported for this many reporting periods is stale: one lost cycle is noise,
// three mean the receiver stopped telling it.
inline constexpr int kStaleCycles = 3;
// Staleness never comes sooner than this, so that a fast receiver (10 Hz) with a short
// hiccup does not make every figure blink.
inline constexpr std::chrono::seconds kMinStaleAfter{3};

class Model {
public:
    static constexpr std::size_t kMaxSatellitesPerSystem = 64;
    static constexpr std::size_t kMaxSatellites = kMaxSatellitesPerSystem * kSystemCount;

    // The time to first fix counts from start.
    explicit Model(TimePoint start);

    // Forgets everything, as a model made at now; the generation goes on counting.
    void Reset(TimePoint now);

    // Takes one line as the splitter gives it, with or without CR LF; any bytes at all.
    Changes Feed(std::string_view line, TimePoint now);
    Changes Feed(std::span<const std::uint8_t> line, TimePoint now);

    // Ages satellites, used marks and figures out when no lines arrive; a window calls it on
    // its timer. A figure that became stale shows as a change of its kind.
    Changes Tick(TimePoint now);

    [[nodiscard]] const Fix& CurrentFix() const { return fix_; }

    // Ordered by system, number, signal id and talker: the signals of one satellite follow
    // one another.
    [[nodiscard]] std::span<const SignalReport> Signals() const {
        return std::span(signals_.data(), signalCount_);
    }

    // When a sentence last reported the figure, whether it told a value or an empty field.
    [[nodiscard]] std::optional<TimePoint> ReportedAt(Figure figure) const;
    // Reported within StaleAfter() of now; position, altitude and motion only while there is a
    // fix.
    [[nodiscard]] bool IsCurrent(Figure figure, TimePoint now) const;
    // When the last sentence that the model reads arrived.
    [[nodiscard]] std::optional<TimePoint> LastSentenceAt() const { return lastSentence_; }
    // The receiver's reporting period: the shorter of the last two intervals between cycle
    // starts, so that one missed cycle or a pause does not stretch it; kDefaultCyclePeriod
    // until a cycle has followed another.
    [[nodiscard]] Clock::duration CyclePeriod() const;
    // The reporting cycles begun since the start or reset: each time tag other than the
    // current cycle's begins one, with the sentence that carries it.
    [[nodiscard]] std::uint32_t CyclesBegun() const { return cycle_; }
    [[nodiscard]] Clock::duration StaleAfter() const;

    [[nodiscard]] Summary Summarize(TimePoint now) const;

    // Time since the last sentence that reported a valid position, dead reckoning included.
    [[nodiscard]] std::optional<std::chrono::milliseconds> FixAge(TimePoint now) const;

    // From the start or reset to the first sentence that reported a valid position from
    // satellites (dead reckoning does not count).
    [[nodiscard]] std::optional<std::chrono::milliseconds> TimeToFirstFix() const;

    // Counts every call that changed something, so that a view can tell whether to repaint.
    [[nodiscard]] std::uint64_t Generation() const { return generation_; }

private:
    static constexpr std::size_t kMaxSvid = 158; // SBAS PRN 158
    using UsedMarks = std::bitset<kMaxSvid + 1>;
    using SystemSet = std::bitset<kSystemCount>;
    using FigureSet = std::bitset<kFigureCount>;

    // A source's latest report and the reporting cycle it came in.
    template <typename T> struct CycleReport {
        T value{};
        std::optional<std::uint32_t> cycle;
    };
    struct Dops {
        std::optional<double> pdop;
        std::optional<double> hdop;
        std::optional<double> vdop;
    };

    void Apply(const Sentence& sentence, TimePoint now);
    void ApplyGga(const Sentence& sentence, TimePoint now);
    void ApplyRmc(const Sentence& sentence, TimePoint now);
    void ApplyGll(const Sentence& sentence, TimePoint now);
    void ApplyVtg(const Sentence& sentence, TimePoint now);
    void ApplyZda(const Sentence& sentence, TimePoint now);
    void ApplyGsa(const Sentence& sentence, TimePoint now);
    void ApplyGsv(const Sentence& sentence, TimePoint now);

    void FollowCycle(const Sentence& sentence, TimePoint now);
    template <typename T> void Report(CycleReport<T>& report, const T& value) {
        report.value = value;
        report.cycle = cycle_;
    }
    // The report while it counts: it came in the current or the previous cycle.
    template <typename T>
    [[nodiscard]] std::optional<T> Counting(const CycleReport<T>& report) const {
        if (!report.cycle || cycle_ - *report.cycle > 1) {
            return std::nullopt;
        }
        return std::optional<T>(std::in_place, report.value);
    }
    FixQuality ReportFlags(std::string_view valid, std::string_view mode, TimePoint now);
    void UpdateFix();
    void UpdateDops();
    void Reported(Figure figure, TimePoint now) {
        reportedAt_[static_cast<std::size_t>(figure)] = now;
    }

    void SetTime(std::string_view field, TimePoint now);
    void SetDate(std::optional<std::chrono::year_month_day> date);
    void SetMotion(std::optional<double> speed, std::optional<double> course, TimePoint now);
    // Takes a reported position; false when the fields do not hold one.
    bool TakePosition(std::optional<double> latitude, std::optional<double> longitude,
                      FixQuality quality, TimePoint now);
    void FollowCurrency(TimePoint now);
    [[nodiscard]] FigureSet CurrentFigures(TimePoint now) const;

    void MarkUsed(SystemSet scope, std::span<const SatelliteId> listed, TimePoint now);
    void ApplyUsedMarks();
    void ReplaceSet(GsvSets::CompleteSet set);
    [[nodiscard]] bool SameAsStored(const GsvSets::CompleteSet& set) const;
    void RemoveSet(Talker talker, std::uint8_t signal);
    void AppendSet(const GsvSets::CompleteSet& set);
    void Expire(TimePoint now);
    void ScheduleExpiry(TimePoint renewed);
    void RescheduleExpiry();
    [[nodiscard]] std::optional<bool> IsUsed(const SignalReport& signal) const;

    template <typename T> void Assign(T& field, const T& value, Change change) {
        if (field != value) {
            field = value;
            changes_.Add(change);
        }
    }

    TimePoint start_;
    Fix fix_;
    std::optional<TimePoint> lastPosition_;
    std::optional<TimePoint> firstFix_;

    // Reporting cycles: the current one's number and time tag, and the receiver's period.
    std::uint32_t cycle_ = 0;
    std::optional<UtcTime> cycleTag_;
    std::optional<TimePoint> cycleStart_;
    std::array<Clock::duration, 2> cycleIntervals_{}; // the last first
    std::size_t cycleIntervalCount_ = 0;

    CycleReport<FixQuality> ggaQuality_;
    CycleReport<FixQuality> modeQuality_;
    CycleReport<FixQuality> statusQuality_;
    CycleReport<FixDimension> gsaDimension_;
    CycleReport<bool> ggaAltitude_;
    CycleReport<Dops> gsaDops_;
    CycleReport<std::optional<double>> ggaHdop_;

    // The date of the last RMC or ZDA and the time of day it came with, moved on a day each
    // time a later time of day is earlier than that one.
    std::optional<std::chrono::year_month_day> dateBase_;
    std::optional<UtcTime> dateBaseTime_;

    std::array<std::optional<TimePoint>, kFigureCount> reportedAt_{};
    std::optional<TimePoint> lastSentence_;
    FigureSet current_; // as last told in the changes

    std::array<SignalReport, kMaxSatellites> signals_{};
    std::size_t signalCount_ = 0;
    GsvSets gsvSets_;

    std::optional<int> ggaUsed_; // GGA field 7, aged out as the used marks are
    TimePoint ggaUsedRenewed_{};
    std::array<UsedMarks, kSystemCount> used_{};
    std::array<TimePoint, kSystemCount> usedRenewed_{};
    bool gsaLists_ = false; // some GSA lists are current, so the used marks are known
    TimePoint gsaListsRenewed_{};
    bool gsaRun_ = false;    // the last sentence was a GSA
    SystemSet coveredInRun_; // systems whose marks a GSA of the current run has replaced

    // No satellite or used mark ages out before this.
    TimePoint nextExpiry_ = TimePoint::max();
    Changes changes_;
    std::uint64_t generation_ = 0;
};

} // namespace kelvora::gnss
