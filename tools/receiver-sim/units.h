#pragma once

#include "gnss_sky.h"
#include "nmea.h"
#include "random.h"
#include "rds.h"
#include "rds_stream.h"
#include "restart.h"
#include "wander.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvora {

enum class UnitKind : std::uint8_t {
    Sentence, // an NMEA sentence, CR LF included
    Group,    // the ten-byte frame of an RDS group
    Reply,    // the answer frame to a command
    Noise,    // a line of garbage bytes, CR LF included
    Notice,   // a proprietary sentence sent once, as after a restart, CR LF included
};

// One unit of output, the smallest piece the receiver sends whole.
struct Unit {
    UnitKind kind = UnitKind::Sentence;
    std::string bytes;                     // exactly as they go over the wire
    SentenceType type = SentenceType::Gga; // Sentence
    bool badChecksum = false;              // Sentence
    std::string trace;                     // trace lines, each ended by LF
};

struct UnitSettings {
    double badChecksumPercent = 0.0;
    double noisePercent = 0.0;
    std::uint32_t seed = 0;
    bool noFix = false; // the receiver never gets a position solution
    SkySystems systems = SkySystems::Three;
    bool sharedGnGsv = false; // GPS, SBAS and GLONASS in one GNGSV set, see GsvSets
    bool oddPi = false;       // now and then one group of DistantStation() amid the station's
    // Seconds after the first group, at RDS's group rate, from which the tuned frequency
    // carries the programme of NextStation(), as after a retune.
    std::optional<std::int64_t> piChangeSeconds{};
    // Standing still with this wander instead of driving.
    std::optional<WanderSettings> standStill{};
    Surroundings surroundings{};
    std::uint32_t loseTmcGroup = 0; // see RdsStream::LoseTmcGroup
};

using SentenceSelection = std::array<bool, kSentenceTypeCount>;
inline constexpr SentenceSelection kAllSentences = {true, true, true, true, true, true, true};

// Builds the units the receiver sends, with the share of wrong checksums and noise lines
// asked for. One seed gives one sequence of units for the same calls.
class UnitMaker {
public:
    explicit UnitMaker(const UnitSettings& settings);

    // The receiver's sentences of one UTC second, selected types only, in the order GGA, GSA,
    // GSV, RMC, VTG, GLL, ZDA, from the sky of the settings' systems. The combined solution
    // has the talker GN; GSA comes once per system but SBAS, marked by its NMEA 0183 system
    // ID; GSV comes in the sets GsvSets lays out. With noFix the satellites are in view but no
    // fix is ever reported.
    [[nodiscard]] std::vector<Unit> Sentences(std::int64_t utcSeconds,
                                              const SentenceSelection& selection);
    // The floods' sentences of one UTC second: GGA, GSA, GSV, RMC, VTG from GPS alone, with a
    // fix unless noFix is set, the same stream the floods have always sent.
    [[nodiscard]] std::vector<Unit> FloodSentences(std::int64_t utcSeconds);
    // The station's next group of its full programme at that time; one call per group, as
    // RDS sends them. With oddPi every kOddPiEvery-th group is instead one of
    // DistantStation(); with piChangeSeconds the programme is NextStation()'s from the group
    // that far after the first on, and the trace of the first such group says so.
    [[nodiscard]] Unit Group(const Station& station, std::int64_t utcSeconds);
    static constexpr std::uint64_t kOddPiEvery = 100;
    // The station's next group of PS and TMC alone, as floods send.
    [[nodiscard]] Unit FloodGroup(const Station& station);
    [[nodiscard]] static Unit Reply(std::span<const std::uint8_t> frame);
    // The sentences of a finished restart, see StartupBodies.
    [[nodiscard]] static std::vector<Unit> StartupNotices();

    // From now on the sentences show the restart: no fix until ttffSeconds after atSeconds
    // (UTC, with fractions), then a 2D and a 3D fix.
    void Reset(ResetKind kind, double atSeconds, double ttffSeconds);
    // The first fixes after a restart that Sentences reported since the last call.
    [[nodiscard]] std::vector<FixReport> TakeFixReports() { return restart_.TakeReports(); }
    // The line of noise that follows a unit in noisePercent of the calls: 3 to 12 bytes that
    // are never 0x3F, "$", CR, LF or an upper-case letter, then CR LF.
    [[nodiscard]] std::optional<Unit> NoiseAfterUnit();

private:
    // The second's sky as the receiver reports it: standing or driving, with or without a fix,
    // during a restart or not.
    [[nodiscard]] SkyView ViewAt(std::int64_t utcSeconds);
    [[nodiscard]] Unit Sentence(SentenceType type, std::string_view body);
    [[nodiscard]] Unit GroupUnit(const StationGroup& next);
    [[nodiscard]] std::uint8_t NoiseByte();

    [[nodiscard]] Unit OddPiGroup();

    UnitSettings settings_;
    Random random_;
    Sky floodSky_;
    GnssSky sky_;
    std::optional<Wander> wander_;
    Restart restart_;
    RdsStream rds_;
    std::uint64_t groups_ = 0; // calls of Group
    int oddPiSegment_ = 0;
    bool piChanged_ = false;
};

// Units sent, by kind, and sentences by type and checksum.
struct Tally {
    std::array<std::uint64_t, kSentenceTypeCount> good{};
    std::array<std::uint64_t, kSentenceTypeCount> bad{};
    std::uint64_t lines = 0; // NMEA sentences, notices among them
    std::uint64_t frames = 0;
    std::uint64_t replies = 0;
    std::uint64_t noise = 0;
    std::uint64_t dropped = 0;

    void Count(const Unit& unit);
    // "units sent: lines=… frames=… replies=… noise=… dropped=…", then one line per type,
    // "GGA good=… bad=…", each line ended by LF.
    [[nodiscard]] std::string Summary() const;
};

// "FRAME", "REPLY" or "NOISE", a blank, then each byte as two upper-case hexadecimal digits,
// separated by blanks.
[[nodiscard]] std::string HexTrace(std::string_view tag, std::span<const std::uint8_t> bytes);

} // namespace kelvora
