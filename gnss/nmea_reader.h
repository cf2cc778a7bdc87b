#pragma once

// Reads one NMEA 0183 line into its fields, and the field formats the model uses. Nothing here
// allocates: fields are views into the line, numbers are read without the C library's locale.

#include "gnss_status.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kelvora::gnss {

enum class SentenceType : std::uint8_t { GGA, RMC, GSA, GSV, VTG, GLL, ZDA };

// A sentence with a correct checksum, split at its commas. NMEA 0183 allows 82 characters
// per sentence, so no sentence of the read types has more fields than kMaxFields.
struct Sentence {
    static constexpr std::size_t kMaxFields = 40;

    Talker talker = Talker::GP;
    SentenceType type = SentenceType::GGA;
    std::array<std::string_view, kMaxFields> fields{}; // fields[0] is the address, e.g. "GPGGA"
    std::size_t count = 0;

    // The field at index, empty when the sentence is shorter.
    [[nodiscard]] std::string_view Field(std::size_t index) const {
        return index < count ? fields[index] : std::string_view{};
    }
};

// The sentence of one line: "$", the address, the fields, "*" and two hexadecimal digits of
// either case, then CR LF, CR, LF or nothing; bytes before the last "$" are passed
// over. Empty when the line is anything else, when the checksum is wrong, or when its talker
// or type is not one the model reads.
[[nodiscard]] std::optional<Sentence> ReadSentence(std::string_view line);

// A number of decimal digits only, at most max; empty, signed or longer fields give nothing.
[[nodiscard]] std::optional<int> ReadUnsigned(std::string_view field, int max);

// A decimal number: an optional sign, digits, an optional point and digits; no exponent, no
// "nan" or "inf", at most 18 digits before the point.
[[nodiscard]] std::optional<double> ReadDecimal(std::string_view field);

// NMEA 0183 time of day hhmmss with optional fractional seconds, of which milliseconds are
// kept.
[[nodiscard]] std::optional<UtcTime> ReadTime(std::string_view field);

// NMEA 0183 RMC date ddmmyy; years 80..99 are 1980..1999 (GPS time begins in 1980), 00..79
// are 2000..2079.
[[nodiscard]] std::optional<std::chrono::year_month_day> ReadDdmmyy(std::string_view field);

// NMEA 0183 latitude ddmm.mmmm with hemisphere N or S, and longitude dddmm.mmmm with E or W,
// as signed degrees; unsigned digits only, minutes below 60.
[[nodiscard]] std::optional<double> ReadLatitude(std::string_view value,
                                                 std::string_view hemisphere);
[[nodiscard]] std::optional<double> ReadLongitude(std::string_view value,
                                                  std::string_view hemisphere);

} // namespace kelvora::gnss
