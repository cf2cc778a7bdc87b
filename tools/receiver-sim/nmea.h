#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// The five sentence types the receiver sends, in the order it sends them each second.
enum class SentenceType : std::uint8_t { Gga, Gsa, Gsv, Rmc, Vtg };
inline constexpr std::size_t kSentenceTypeCount = 5;
inline constexpr std::array<SentenceType, kSentenceTypeCount> kSentenceTypes = {
    SentenceType::Gga, SentenceType::Gsa, SentenceType::Gsv, SentenceType::Rmc, SentenceType::Vtg};

[[nodiscard]] std::string_view SentenceTypeName(SentenceType type);

// NMEA 0183 checksum: exclusive or of every byte between "$" and "*".
[[nodiscard]] std::uint8_t NmeaChecksum(std::string_view body);

// "$", the body, "*", the checksum exclusive-ored with checksumError as two upper-case
// hexadecimal digits, CR LF. A checksumError of 0 gives the correct sentence.
[[nodiscard]] std::string CompleteSentence(std::string_view body, std::uint8_t checksumError = 0);

struct Satellite {
    int prn = 0;
    int elevation = 0; // degrees
    int azimuth = 0;   // degrees from true north
    int snr = 0;       // dB-Hz
    bool used = false; // part of the position solution
};

struct Fix {
    std::int64_t utcSeconds = 0; // seconds since 1970-01-01 00:00:00 UTC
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

// Sentence bodies: everything between "$" and "*".
[[nodiscard]] std::string GgaBody(const Fix& fix, std::span<const Satellite> satellites);
[[nodiscard]] std::string GsaBody(const Fix& fix, std::span<const Satellite> satellites);
// NMEA 0183 GSV carries four satellites per sentence; no satellites still give one sentence.
[[nodiscard]] std::vector<std::string> GsvBodies(std::span<const Satellite> satellites);
[[nodiscard]] std::string RmcBody(const Fix& fix);
[[nodiscard]] std::string VtgBody(const Fix& fix);

// The receiver's surroundings: a car driving to and fro between Cologne and Düsseldorf under
// eight to twelve visible satellites. Every value is a function of the time alone, so a
// second can be built again at will; the seed picks the satellites and the start of the drive.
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
