/*
 * Formats NMEA 0183 sentences and computes the simulated drive and satellites they report. Each
 * body function starts with the talker and appends its fields through the small Append helpers;
 * CompleteSentence then adds the dollar sign, checksum and line end. Without a valid fix the
 * solved fields stay empty but keep their commas, so later fields do not shift. DriveAt gives the
 * position for a time, and Sky adds satellites and DOPs; Sky draws its random values only in its
 * constructor, so the same seed and time give the same result.
 */
#include "nmea.h"

#include "calendar.h"
#include "random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace kelvora {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The drive: Cologne cathedral to Düsseldorf old town and back, at 12 m/s.
constexpr double kStartLatitude = 50.9413;
constexpr double kStartLongitude = 6.9583;
constexpr double kEndLatitude = 51.2254;
constexpr double kEndLongitude = 6.7763;
constexpr double kSpeedMetresPerSecond = 12.0;
// Length of a degree of latitude; DriveAt shortens it by the cosine of the latitude for longitude.
constexpr double kMetresPerDegree = 111320.0;
// A knot is 1852 metres an hour, so 12 m/s becomes about 23.3 knots.
constexpr double kKnotsPerMetrePerSecond = 3600.0 / 1852.0;
constexpr double kPi = 3.14159265358979323846;

// The width is a minimum: 7 in width 2 gives 07, while 123 stays 123. Meant for values of zero or
// more, since the zeros would go before a minus sign.
void AppendPadded(std::string& out, std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) {
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    out.append(digits);
}

void AppendFixed(std::string& out, double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    out.append(text);
}

// NMEA 0183 angle: degrees (degreeDigits wide) and minutes with four decimals, then the
// hemisphere letter. Rounded once in ten-thousandths of a minute so 60 minutes never appear.
void AppendAngle(std::string& out, double degrees, int degreeDigits, char positive, char negative) {
    // 60 minutes times 10000. For example, 50.9413 degrees is 30564780 units: 50 degrees and a
    // remainder of 564780, which splits into 56 and 4780 and is written as 5056.4780.
    constexpr std::int64_t kUnitsPerDegree = 600000;
    const std::int64_t units = std::llround(std::fabs(degrees) * kUnitsPerDegree);
    const std::int64_t remainder = units % kUnitsPerDegree;
    AppendPadded(out, units / kUnitsPerDegree, degreeDigits);
    AppendPadded(out, remainder / 10000, 2);
    out.push_back('.');
    AppendPadded(out, remainder % 10000, 4);
    out.push_back(',');
    out.push_back(degrees < 0.0 ? negative : positive);
}

// Writes hhmmss.00; times are whole seconds, so the hundredths are fixed. Second 45296 of the day
// gives 123456.00.
void AppendTime(std::string& out, std::int64_t utcSeconds) {
    const std::int64_t second = SecondOfDay(utcSeconds);
    AppendPadded(out, second / 3600, 2);
    AppendPadded(out, second / 60 % 60, 2);
    AppendPadded(out, second % 60, 2);
    out.append(".00");
}

// ddmmyy of the UTC day.
void AppendDate(std::string& out, std::int64_t utcSeconds) {
    const CivilDate date = DateOfDay(DaysSinceEpoch(utcSeconds));
    AppendPadded(out, date.day, 2);
    AppendPadded(out, date.month, 2);
    AppendPadded(out, date.year % 100, 2);
}

// Latitude, N/S, longitude, E/W: four fields, empty without a fix.
void AppendPosition(std::string& out, const Fix& fix) {
    if (!fix.valid) {
        // Three commas separate the four empty fields; the caller writes the commas before and
        // after them.
        out.append(",,,");
        return;
    }
    AppendAngle(out, fix.latitude, 2, 'N', 'S');
    out.push_back(',');
    AppendAngle(out, fix.longitude, 3, 'E', 'W');
}

// A field of the position solution: the value, or nothing without a fix.
void AppendSolved(std::string& out, const Fix& fix, double value, int decimals) {
    if (fix.valid) {
        AppendFixed(out, value, decimals);
    }
}

// NMEA 0183 2.3 mode indicator: A autonomous, N data not valid.
char ModeIndicator(const Fix& fix) {
    return fix.valid ? 'A' : 'N';
}

// RMC and GLL status: A data valid, V navigation receiver warning.
char Status(const Fix& fix) {
    return fix.valid ? 'A' : 'V';
}

} // namespace

std::string_view SentenceTypeName(SentenceType type) {
    switch (type) {
    case SentenceType::Gga:
        return "GGA";
    case SentenceType::Gsa:
        return "GSA";
    case SentenceType::Gsv:
        return "GSV";
    case SentenceType::Rmc:
        return "RMC";
    case SentenceType::Vtg:
        return "VTG";
    case SentenceType::Gll:
        return "GLL";
    case SentenceType::Zda:
        return "ZDA";
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new sentence type is not handled above.
    return "";
}

// XOR of all characters between the dollar sign and the asterisk, so the body must contain neither
// of them.
std::uint8_t NmeaChecksum(std::string_view body) {
    std::uint8_t sum = 0;
    for (char c : body) {
        sum ^= static_cast<std::uint8_t>(c);
    }
    return sum;
}

// The error is XORed into the checksum: zero sends the correct one, and any other value flips
// those bits and so sends a wrong one.
std::string CompleteSentence(std::string_view body, std::uint8_t checksumError) {
    const std::uint8_t sent = NmeaChecksum(body) ^ checksumError;
    std::string sentence;
    // Six more characters: the dollar sign, the asterisk, two hexadecimal digits, CR and LF.
    sentence.reserve(body.size() + 6);
    sentence.push_back('$');
    sentence.append(body);
    sentence.push_back('*');
    sentence.push_back(kHexDigits[sent >> 4]);
    sentence.push_back(kHexDigits[sent & 0x0F]);
    sentence.append("\r\n");
    return sentence;
}

int UsedCount(std::span<const Satellite> satellites) {
    return static_cast<int>(std::count_if(satellites.begin(), satellites.end(),
                                          [](const Satellite& s) { return s.used; }));
}

// The signal level is left alone, so GSV still reports these satellites as tracked while GSA no
// longer lists them.
void ClearUsed(std::span<Satellite> satellites) {
    for (Satellite& satellite : satellites) {
        satellite.used = false;
    }
}

// The used count is written as given even without a fix, unlike HDOP and altitude. Both endings of
// the sentence hold five commas, so the number of fields is the same either way.
std::string GgaBody(std::string_view talker, const Fix& fix, int used) {
    std::string body(talker);
    body.append("GGA,");
    AppendTime(body, fix.utcSeconds);
    body.push_back(',');
    AppendPosition(body, fix);
    // NMEA 0183 quality indicator: 1 GPS fix (SPS), 0 fix not available.
    body.append(fix.valid ? ",1," : ",0,");
    AppendPadded(body, used, 2);
    body.push_back(',');
    AppendSolved(body, fix, fix.hdop, 1);
    body.push_back(',');
    AppendSolved(body, fix, fix.altitude, 1);
    // Geoid separation near Cologne, then no differential age and station.
    body.append(fix.valid ? ",M,47.0,M,," : ",,,,,");
    return body;
}

std::string GsaBody(std::string_view talker, const Fix& fix, std::span<const Satellite> satellites,
                    std::optional<int> systemId) {
    constexpr int kPrnFields = 12;
    std::string body(talker);
    // NMEA 0183 GSA: A, the fix mode switched automatically; then 1 no fix, 2 a 2D, 3 a 3D fix.
    body.append(!fix.valid ? "GSA,A,1" : fix.threeD ? "GSA,A,3" : "GSA,A,2");
    int fields = 0;
    for (const Satellite& satellite : satellites) {
        // GSA has room for twelve satellites; used ones beyond the twelfth, in the order given,
        // are left out.
        if (satellite.used && fields < kPrnFields) {
            body.push_back(',');
            AppendPadded(body, satellite.prn, 2);
            ++fields;
        }
    }
    // Each missing satellite leaves an empty field: seven used ones are followed by five commas.
    body.append(static_cast<std::size_t>(kPrnFields - fields), ',');
    for (double dop : {fix.pdop, fix.hdop, fix.vdop}) {
        body.push_back(',');
        AppendSolved(body, fix, dop, 1);
    }
    if (systemId) {
        body.push_back(',');
        body.append(std::to_string(*systemId));
    }
    return body;
}

std::vector<std::string> GsvBodies(std::string_view talker, std::span<const Satellite> satellites,
                                   std::optional<int> signalId) {
    constexpr std::size_t kPerSentence = 4;
    // Rounds up to whole sentences: 9 satellites need 3, with 4, 4 and 1 in them. With none in
    // view, one sentence is still sent, with a count of 00.
    const std::size_t total = std::max<std::size_t>(1, (satellites.size() + 3) / kPerSentence);
    std::vector<std::string> bodies;
    for (std::size_t index = 0; index < total; ++index) {
        std::string body(talker);
        body.append("GSV,");
        body.append(std::to_string(total));
        body.push_back(',');
        body.append(std::to_string(index + 1));
        body.push_back(',');
        AppendPadded(body, static_cast<std::int64_t>(satellites.size()), 2);
        const std::size_t first = index * kPerSentence;
        const auto block =
            satellites.subspan(first, std::min(kPerSentence, satellites.size() - first));
        for (const Satellite& satellite : block) {
            body.push_back(',');
            AppendPadded(body, satellite.prn, 2);
            body.push_back(',');
            AppendPadded(body, satellite.elevation, 2);
            body.push_back(',');
            AppendPadded(body, satellite.azimuth, 3);
            body.push_back(',');
            // The comma is already written, so an untracked satellite leaves its SNR field empty.
            if (satellite.snr) {
                AppendPadded(body, *satellite.snr, 2);
            }
        }
        if (signalId) {
            // One hexadecimal digit.
            body.push_back(',');
            body.push_back(kHexDigits[*signalId & 0x0F]);
        }
        bodies.push_back(std::move(body));
    }
    return bodies;
}

// Time and date are sent even without a fix; position, speed and course are then empty, with
// status V and mode N.
std::string RmcBody(std::string_view talker, const Fix& fix) {
    std::string body(talker);
    body.append("RMC,");
    AppendTime(body, fix.utcSeconds);
    body.push_back(',');
    body.push_back(Status(fix));
    body.push_back(',');
    AppendPosition(body, fix);
    body.push_back(',');
    AppendSolved(body, fix, fix.speedKnots, 1);
    body.push_back(',');
    AppendSolved(body, fix, fix.course, 1);
    body.push_back(',');
    AppendDate(body, fix.utcSeconds);
    // No magnetic variation, then the mode indicator.
    body.append(",,,");
    body.push_back(ModeIndicator(fix));
    return body;
}

std::string VtgBody(std::string_view talker, const Fix& fix) {
    std::string body(talker);
    body.append("VTG,");
    AppendSolved(body, fix, fix.course, 1);
    body.append(",T,,M,");
    AppendSolved(body, fix, fix.speedKnots, 1);
    body.append(",N,");
    // Knots to km/h, from the unrounded speed: 23.3 knots give 43.2. The unit letters around the
    // values are sent even without a fix.
    AppendSolved(body, fix, fix.speedKnots * 1.852, 1);
    body.append(",K,");
    body.push_back(ModeIndicator(fix));
    return body;
}

// Position comes before time here, the reverse of GGA and RMC.
std::string GllBody(std::string_view talker, const Fix& fix) {
    std::string body(talker);
    body.append("GLL,");
    AppendPosition(body, fix);
    body.push_back(',');
    AppendTime(body, fix.utcSeconds);
    body.push_back(',');
    body.push_back(Status(fix));
    body.push_back(',');
    body.push_back(ModeIndicator(fix));
    return body;
}

// Needs only the time, so it is the same with or without a fix. The year has four digits, unlike
// in RMC, and the local zone offset is zero hours and minutes.
std::string ZdaBody(std::string_view talker, const Fix& fix) {
    const CivilDate date = DateOfDay(DaysSinceEpoch(fix.utcSeconds));
    std::string body(talker);
    body.append("ZDA,");
    AppendTime(body, fix.utcSeconds);
    body.push_back(',');
    AppendPadded(body, date.day, 2);
    body.push_back(',');
    AppendPadded(body, date.month, 2);
    body.push_back(',');
    AppendPadded(body, date.year, 4);
    body.append(",00,00");
    return body;
}

// Moves back and forth on a straight line as a function of time alone. A leg is about 34 km, so it
// takes roughly 47 minutes. The DOPs are not set here; Sky::FixAt fills them in for its own fixes.
Fix DriveAt(std::int64_t utcSeconds, std::int64_t driveOffset) {
    const double north = (kEndLatitude - kStartLatitude) * kMetresPerDegree;
    // Treats the area as flat, with the cosine of the middle latitude scaling degrees of longitude
    // to metres.
    const double east = (kEndLongitude - kStartLongitude) * kMetresPerDegree *
                        std::cos((kStartLatitude + kEndLatitude) / 2.0 * kPi / 180.0);
    const auto legSeconds =
        static_cast<std::int64_t>(std::hypot(north, east) / kSpeedMetresPerSecond);
    const std::int64_t phase = (utcSeconds + driveOffset) % (2 * legSeconds);
    const bool outward = phase < legSeconds;
    // The share of the way to the far end rises from 0 to 1 on the way out and falls back to 0 on
    // return. It is exactly 1 at the turn, so the position does not jump there.
    const double share = static_cast<double>(outward ? phase : 2 * legSeconds - phase) /
                         static_cast<double>(legSeconds);

    Fix fix;
    fix.utcSeconds = utcSeconds;
    fix.latitude = kStartLatitude + share * (kEndLatitude - kStartLatitude);
    fix.longitude = kStartLongitude + share * (kEndLongitude - kStartLongitude);
    fix.altitude = 53.0 - 15.0 * share;
    fix.speedKnots = kSpeedMetresPerSecond * kKnotsPerMetrePerSecond;
    // With east as the first argument, atan2 measures clockwise from north. Outward this gives
    // about -22 degrees, which the next step turns into 338; the way back is 158.
    const double course = std::atan2(east, north) * 180.0 / kPi + (outward ? 0.0 : 180.0);
    fix.course = std::fmod(course + 360.0, 360.0);
    return fix;
}

// The order of the random draws decides which sky a seed gives, so adding or moving a draw changes
// the sky of existing seeds.
Sky::Sky(std::uint32_t seed) {
    Random random(seed);
    std::array<int, 32> prns{};
    std::iota(prns.begin(), prns.end(), 1);
    for (std::size_t i = 0; i < kSatelliteCount; ++i) {
        // Picks among the PRNs not yet taken and swaps the choice to the front, so no PRN occurs
        // twice.
        const std::size_t pick = i + random.Below(static_cast<std::uint32_t>(prns.size() - i));
        std::swap(prns[i], prns[pick]);
        orbits_[i] =
            Orbit{prns[i], static_cast<int>(random.Below(360)), static_cast<int>(random.Below(75))};
    }
    // Shifts the drive by up to a day, and below, the cycle of satellite counts by zero to four
    // minutes.
    driveOffset_ = random.Below(86400);
    viewOffset_ = random.Below(5);
}

Fix Sky::FixAt(std::int64_t utcSeconds) const {
    Fix fix = DriveAt(utcSeconds, driveOffset_);
    const int used = UsedCount(SatellitesAt(utcSeconds));
    // SatellitesAt marks 6 to 10 satellites as used, so the divisor is not zero. Ten give HDOP
    // 1.0, VDOP 1.4 and PDOP about 1.7; six give HDOP about 1.3.
    fix.hdop = 0.6 + 4.0 / used;
    fix.vdop = 1.4 * fix.hdop;
    fix.pdop = std::hypot(fix.hdop, fix.vdop);
    return fix;
}

std::vector<Satellite> Sky::SatellitesAt(std::int64_t utcSeconds) const {
    // The count grows by one a minute from 8 to 12 and then drops back to 8. The satellites in
    // view are the first ones in orbits_, so the last in the array come and go.
    const auto inView = static_cast<std::size_t>(8 + (utcSeconds / 60 + viewOffset_) % 5);
    std::vector<Satellite> satellites;
    for (std::size_t i = 0; i < inView; ++i) {
        const Orbit& orbit = orbits_[i];
        Satellite satellite;
        satellite.prn = orbit.prn;
        // Stays between 10 and 84 degrees: it climbs one degree every two minutes and then starts
        // again at 10. Azimuth moves half as fast and wraps at 360.
        satellite.elevation = static_cast<int>(10 + (orbit.elevation + utcSeconds / 120) % 75);
        satellite.azimuth = static_cast<int>((orbit.azimuth + utcSeconds / 240) % 360);
        // Higher satellites are stronger: 10 degrees gives 25 to 27, and 84 degrees gives 48 to
        // 50. The last term varies the level by up to 2 from second to second, out of step between
        // neighbours.
        satellite.snr = static_cast<int>(22 + satellite.elevation * 26 / 84 +
                                         static_cast<std::int64_t>(utcSeconds + i) % 3);
        // The two satellites that came into view last are still being acquired.
        satellite.used = i + 2 < inView;
        satellites.push_back(satellite);
    }
    return satellites;
}

} // namespace kelvora
