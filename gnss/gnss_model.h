#pragma once

// The receiver's GNSS status as its NMEA 0183 sentences tell it, for the Receiver Status
// window and the check tool. Fed one line at a time on the main thread; allocates nothing
// after construction.
//
// Read are GGA, RMC, GSA, GSV, VTG, GLL and ZDA of the talkers GP, GL, GA, GB, BD, GQ and GN,
// and only sentences whose checksum is correct. A sentence sets only the fields it carries;
// an empty or unreadable field (out of range, "nan", an exponent) makes that field unknown.
// Position, altitude, speed and course are taken only from sentences that report a valid
// fix with a readable position, so that after a lost fix they remain those of the last one;
// FixAge says how old.
//
// Fix kind: GGA quality, or the RMC and GLL status with their NMEA 2.3 mode indicator, say
// what the fix rests on; GSA mode 2 or 3 says 2D or 3D. A receiver without GSA gets 3D from
// a GGA with altitude and 2D from one without.
//
// Satellites: each complete GSV set (see gsv_sets.h) replaces the satellites of its talker
// and signal id. The used marks come from GSA: its numbers are read by the NMEA 4.10 system
// id when the sentence has one (the 18th field), otherwise by its talker, and a GP or GN
// talker's numbers by their range (see satellite_numbers.h). A GSA replaces the marks of the
// systems it is about: its system id or talker, and the systems of the satellites it lists;
// a GN GSA without system id and without satellites is about every system. The GSA
// sentences that follow one another add up, so that each of a receiver's several GSA of one
// epoch counts. Satellites not reported for kSatelliteLifetime, and a system's used marks
// not renewed for that long, age out.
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

    // Ages satellites and used marks out when no lines arrive; a window calls it on its timer.
    Changes Tick(TimePoint now);

    [[nodiscard]] const Fix& CurrentFix() const { return fix_; }

    // Ordered by system, number, signal id and talker: the signals of one satellite follow
    // one another.
    [[nodiscard]] std::span<const Satellite> Satellites() const {
        return std::span(satellites_.data(), satelliteCount_);
    }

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

    void Apply(const Sentence& sentence, TimePoint now);
    void ApplyGga(const Sentence& sentence, TimePoint now);
    void ApplyRmc(const Sentence& sentence, TimePoint now);
    void ApplyGll(const Sentence& sentence, TimePoint now);
    void ApplyVtg(const Sentence& sentence);
    void ApplyZda(const Sentence& sentence);
    void ApplyGsa(const Sentence& sentence, TimePoint now);
    void ApplyGsv(const Sentence& sentence, TimePoint now);

    void SetTime(std::string_view field);
    void SetDop(std::optional<double>& dop, std::string_view field);
    void SetMotion(std::optional<double> speed, std::optional<double> course);
    // Takes a reported position; false when the fields do not hold one.
    bool TakePosition(std::optional<double> latitude, std::optional<double> longitude,
                      FixStatus status, TimePoint now);
    void SetStatus(std::optional<FixStatus> status);
    void UpdateKind();

    void MarkUsed(SystemSet scope, std::span<const SatelliteId> listed, TimePoint now);
    void ApplyUsedMarks();
    void ReplaceSet(GsvSets::CompleteSet set);
    [[nodiscard]] bool SameAsStored(const GsvSets::CompleteSet& set) const;
    void RemoveSet(Talker talker, std::uint8_t signal);
    void AppendSet(const GsvSets::CompleteSet& set);
    void Expire(TimePoint now);
    void ScheduleExpiry(TimePoint renewed);
    void RescheduleExpiry();
    [[nodiscard]] bool IsUsed(const Satellite& satellite) const;

    template <typename T> void Assign(T& field, const T& value, Change change) {
        if (field != value) {
            field = value;
            changes_.Add(change);
        }
    }

    TimePoint start_;
    Fix fix_;
    std::optional<FixStatus> status_;
    std::optional<FixDimension> dimension_;
    bool gsaSeen_ = false;
    std::optional<TimePoint> lastPosition_;
    std::optional<TimePoint> firstFix_;

    std::array<Satellite, kMaxSatellites> satellites_{};
    std::size_t satelliteCount_ = 0;
    GsvSets gsvSets_;

    std::array<UsedMarks, kSystemCount> used_{};
    std::array<TimePoint, kSystemCount> usedRenewed_{};
    bool gsaRun_ = false;    // the last sentence was a GSA
    SystemSet coveredInRun_; // systems whose marks a GSA of the current run has replaced

    // No satellite or used mark ages out before this.
    TimePoint nextExpiry_ = TimePoint::max();
    Changes changes_;
    std::uint64_t generation_ = 0;
};

} // namespace kelvora::gnss
