#include "nmea_reader.h"

#include <cstdint>

namespace kelvora::gnss {
namespace {

constexpr std::size_t kAddressLength = 5;  // NMEA 0183: talker (2) and sentence formatter (3)
constexpr std::size_t kChecksumLength = 3; // "*hh"

struct TalkerName {
    std::string_view name;
    Talker talker;
};
constexpr std::array<TalkerName, kTalkerCount> kTalkers = {{{"GP", Talker::GP},
                                                            {"GL", Talker::GL},
                                                            {"GA", Talker::GA},
                                                            {"GB", Talker::GB},
                                                            {"BD", Talker::BD},
                                                            {"GQ", Talker::GQ},
                                                            {"GN", Talker::GN}}};

struct TypeName {
    std::string_view name;
    SentenceType type;
};
constexpr std::array<TypeName, 7> kTypes = {{{"GGA", SentenceType::GGA},
                                             {"RMC", SentenceType::RMC},
                                             {"GSA", SentenceType::GSA},
                                             {"GSV", SentenceType::GSV},
                                             {"VTG", SentenceType::VTG},
                                             {"GLL", SentenceType::GLL},
                                             {"ZDA", SentenceType::ZDA}}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<int> HexDigit(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

// NMEA 0183: exclusive or of the bytes between "$" and "*", both excluded.
int Checksum(std::string_view body) {
    std::uint8_t sum = 0;
    for (const char c : body) {
        sum ^= static_cast<std::uint8_t>(c);
    }
    return sum;
}

// The checksummed bytes between "$" and "*", empty when the frame or the checksum is wrong.
// Bytes before the last "$" are dropped: NMEA 0183 reserves "$" for the start of a sentence,
// so they are the rest of something else.
std::optional<std::string_view> CheckedBody(std::string_view line) {
    line = WithoutLineEnd(line);
    const std::size_t dollar = line.rfind('$');
    if (dollar == std::string_view::npos) {
        return std::nullopt;
    }
    line.remove_prefix(dollar);
    if (line.size() < 1 + kAddressLength + kChecksumLength) {
        return std::nullopt;
    }
    const std::size_t star = line.size() - kChecksumLength;
    const auto high = HexDigit(line[star + 1]);
    const auto low = HexDigit(line[star + 2]);
    if (line[star] != '*' || !high || !low) {
        return std::nullopt;
    }
    const std::string_view body = line.substr(1, star - 1);
    // NMEA 0183 reserves "*" too: inside the body it means two sentences run together.
    if (body.find('*') != std::string_view::npos || Checksum(body) != *high * 16 + *low) {
        return std::nullopt;
    }
    return body;
}

bool SplitFields(std::string_view body, Sentence& sentence) {
    std::size_t start = 0;
    while (true) {
        if (sentence.count == Sentence::kMaxFields) {
            return false;
        }
        const std::size_t comma = body.find(',', start);
        sentence.fields[sentence.count++] = body.substr(start, comma - start);
        if (comma == std::string_view::npos) {
            return true;
        }
        start = comma + 1;
    }
}

bool ReadAddress(std::string_view address, Sentence& sentence) {
    if (address.size() != kAddressLength) {
        return false;
    }
    bool talkerFound = false;
    for (const TalkerName& talker : kTalkers) {
        if (address.substr(0, 2) == talker.name) {
            sentence.talker = talker.talker;
            talkerFound = true;
        }
    }
    for (const TypeName& type : kTypes) {
        if (talkerFound && address.substr(2) == type.name) {
            sentence.type = type.type;
            return true;
        }
    }
    return false;
}

// Up to 18 decimal digits as an integer; more would not fit in 64 bits.
std::optional<std::uint64_t> ReadDigits(std::string_view digits) {
    constexpr std::size_t kMaxDigits = 18;
    if (digits.size() > kMaxDigits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The value of the digits after a decimal point; digits beyond the 18th add nothing a double
// can hold.
std::optional<double> ReadFraction(std::string_view digits) {
    constexpr std::size_t kMaxDigits = 18;
    double scale = 1.0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (!IsDigit(digits[i])) {
            return std::nullopt;
        }
        if (i < kMaxDigits) {
            value = value * 10 + static_cast<std::uint64_t>(digits[i] - '0');
            scale *= 10.0;
        }
    }
    return static_cast<double>(value) / scale;
}

std::optional<double> ReadAngle(std::string_view value, std::string_view hemisphere, char positive,
                                char negative, double maxDegrees) {
    if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative)) {
        return std::nullopt;
    }
    const std::size_t point = value.find('.');
    const std::string_view whole = value.substr(0, point);
    const auto wholeValue = whole.empty() ? std::nullopt : ReadDigits(whole);
    const auto fraction = point == std::string_view::npos ? std::optional(0.0)
                                                          : ReadFraction(value.substr(point + 1));
    if (!wholeValue || !fraction) {
        return std::nullopt;
    }
    // NMEA 0183 writes degrees and minutes as one number: ddmm.mmmm is dd * 100 + mm.mmmm.
    constexpr std::uint64_t kMinutesPerDegree = 60;
    const std::uint64_t wholeMinutes = *wholeValue % 100;
    const double angle =
        static_cast<double>(*wholeValue / 100) +
        (static_cast<double>(wholeMinutes) + *fraction) / static_cast<double>(kMinutesPerDegree);
    if (wholeMinutes >= kMinutesPerDegree || angle > maxDegrees) {
        return std::nullopt;
    }
    return hemisphere[0] == negative ? -angle : angle;
}

} // namespace

std::optional<Sentence> ReadSentence(std::string_view line) {
    const auto body = CheckedBody(line);
    Sentence sentence;
    if (!body || !SplitFields(*body, sentence) || !ReadAddress(sentence.fields[0], sentence)) {
        return std::nullopt;
    }
    return sentence;
}

std::optional<int> ReadUnsigned(std::string_view field, int max) {
    constexpr std::size_t kMaxDigits = 9; // fits in an int
    if (field.empty() || field.size() > kMaxDigits) {
        return std::nullopt;
    }
    const auto value = ReadDigits(field);
    if (!value || *value > static_cast<std::uint64_t>(max)) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<double> ReadDecimal(std::string_view field) {
    bool negative = false;
    if (!field.empty() && (field[0] == '-' || field[0] == '+')) {
        negative = field[0] == '-';
        field.remove_prefix(1);
    }
    const std::size_t point = field.find('.');
    const std::string_view whole = field.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : field.substr(point + 1);
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    const auto wholeValue = ReadDigits(whole);
    const auto fractionValue = ReadFraction(fraction);
    if (!wholeValue || !fractionValue) {
        return std::nullopt;
    }
    const double value = static_cast<double>(*wholeValue) + *fractionValue;
    return negative ? -value : value;
}

std::optional<UtcTime> ReadTime(std::string_view field) {
    constexpr std::size_t kDigits = 6; // hhmmss
    if (field.size() < kDigits) {
        return std::nullopt;
    }
    const auto hour = ReadUnsigned(field.substr(0, 2), 23);
    const auto minute = ReadUnsigned(field.substr(2, 2), 59);
    const auto second = ReadUnsigned(field.substr(4, 2), 60);
    if (!hour || !minute || !second) {
        return std::nullopt;
    }
    UtcTime time{*hour, *minute, *second, 0};
    if (field.size() == kDigits) {
        return time;
    }
    const std::string_view fraction = field.substr(kDigits + 1);
    if (field[kDigits] != '.' || fraction.empty() || !ReadFraction(fraction)) {
        return std::nullopt;
    }
    int scale = 100;
    for (std::size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10) {
        time.millisecond += (fraction[i] - '0') * scale;
    }
    return time;
}

std::optional<std::chrono::year_month_day> ReadDdmmyy(std::string_view field) {
    constexpr int kFirstGpsYear = 80; // two-digit years from here on are 19xx
    if (field.size() != 6) {
        return std::nullopt;
    }
    const auto day = ReadUnsigned(field.substr(0, 2), 31);
    const auto month = ReadUnsigned(field.substr(2, 2), 12);
    const auto year = ReadUnsigned(field.substr(4, 2), 99);
    if (!day || !month || !year) {
        return std::nullopt;
    }
    const int fullYear = *year + (*year >= kFirstGpsYear ? 1900 : 2000);
    const std::chrono::year_month_day date{std::chrono::year{fullYear},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    return date.ok() ? std::optional(date) : std::nullopt;
}

std::optional<double> ReadLatitude(std::string_view value, std::string_view hemisphere) {
    return ReadAngle(value, hemisphere, 'N', 'S', 90.0);
}

std::optional<double> ReadLongitude(std::string_view value, std::string_view hemisphere) {
    return ReadAngle(value, hemisphere, 'E', 'W', 180.0);
}

} // namespace kelvora::gnss
