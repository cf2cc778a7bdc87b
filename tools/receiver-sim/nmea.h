#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// The sentence types the receiver sends, in the order it sends them each second.
enum class SentenceType : std::uint8_t { Gga, Gsa, Gsv, Rmc, Vtg, Gll, Zda };
inline constexpr std::size_t kSentenceTypeCount = 7;
inline constexpr std::array<SentenceType, kSentenceTypeCount> kSentenceTypes = {
    SentenceType::Gga, SentenceType::Gsa, SentenceType::Gsv, SentenceType::Rmc,
    SentenceType::Vtg, SentenceType::Gll, SentenceType::Zda};

[[nodiscard]] std::string_view SentenceTypeName(SentenceType type);

// NMEA 0183 checksum: exclusive or of every byte between "$" and "*".
[[nodiscard]] std::uint8_t NmeaChecksum(std::string_view body);

// "$", the body, "*", the checksum exclusive-ored with checksumError as two upper-case
// hexadecimal digits, CR LF. A checksumError of 0 gives the correct sentence.
[[nodiscard]] std::string CompleteSentence(std::string_view body, std::uint8_t checksumError = 0);

struct Satellite {
    int prn = 0;
    int elevation = 0;      // degrees
    int azimuth = 0;        // degrees from true north
    std::optional<int> snr; // dB-Hz; none while the satellite is not tracked
    bool used = false;      // part of the position solution
};

struct Fix {
    std::int64_t utcSeconds = 0; // seconds since 1970-01-01 00:00:00 UTC
    bool valid = true;           // false: no position solution, whatever the fields below hold
    bool threeD = true;          // false: a 2D solution, on a height it assumes
    double latitude = 0.0;       // degrees, north positive
    double longitude = 0.0;      // degrees, east positive
    double altitude = 0.0;       // metres above mean sea level
    double speedKnots = 0.0;
    double course = 0.0; // degrees from true north
    double pdop = 0.0;
    double hdop = 0.0;
    double vdop = 0.0;
};

[[nodiscard]] int UsedCount(std::span<const Satellite> satellites);
// Leaves every satellite out of the position solution; they stay in view and tracked.
void ClearUsed(std::span<Satellite> satellites);

// Sentence bodies: everything between "$" and "*", beginning with the talker ("GP", "GN").
// Without a valid fix the fields of the position solution stay empty, as NMEA 0183 leaves a
// field without data.
[[nodiscard]] std::string GgaBody(std::string_view talker, const Fix& fix, int used);
// The used satellites of the list, at most twelve, with the DOPs; then, if given, the
// NMEA 0183 4.10 GNSS system ID that tells which system the satellites belong to.
[[nodiscard]] std::string GsaBody(std::string_view talker, const Fix& fix,
                                  std::span<const Satellite> satellites,
                                  std::optional<int> systemId = std::nullopt);
// NMEA 0183 GSV carries four satellites per sentence; no satellites still give one sentence.
// A signal ID (NMEA 0183 4.10 and later) ends every sentence of the set when given.
[[nodiscard]] std::vector<std::string> GsvBodies(std::string_view talker,
                                                 std::span<const Satellite> satellites,
                                                 std::optional<int> signalId = std::nullopt);
[[nodiscard]] std::string RmcBody(std::string_view talker, const Fix& fix);
[[nodiscard]] std::string VtgBody(std::string_view talker, const Fix& fix);
[[nodiscard]] std::string GllBody(std::string_view talker, const Fix& fix);
// Date and time of the fix's second, local zone 00:00.
[[nodiscard]] std::string ZdaBody(std::string_view talker, const Fix& fix);

// A car driving to and fro between Cologne and Düsseldorf, started driveOffset seconds into
// its round trip at 1970-01-01: position, speed and course at that time, no DOPs.
[[nodiscard]] Fix DriveAt(std::int64_t utcSeconds, std::int64_t driveOffset);

// The floods' surroundings: the car of DriveAt under eight to twelve visible GPS satellites,
// with a fix at all times. Every value is a function of the time alone, so a second can be built
// again at will; the seed picks the satellites and the start of the drive.
class Sky {
public:
    explicit Sky(std::uint32_t seed);

    [[nodiscard]] Fix FixAt(std::int64_t utcSeconds) const;
    [[nodiscard]] std::vector<Satellite> SatellitesAt(std::int64_t utcSeconds) const;

private:
    static constexpr std::size_t kSatelliteCount = 12;

    struct Orbit {
        int prn = 0;
        int azimuth = 0;
        int elevation = 0;
    };

    std::array<Orbit, kSatelliteCount> orbits_{};
    std::int64_t driveOffset_ = 0;
    std::int64_t viewOffset_ = 0;
};

} // namespace kelvora
