#include "exports.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

namespace kelvora::history {

namespace {

void AppendFixed(std::string& out, double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    out.append(buffer.data(), result.ptr);
}

void AppendFixed(std::string& out, const std::optional<double>& value, int decimals) {
    if (value) {
        AppendFixed(out, *value, decimals);
    }
}

void AppendInt(std::string& out, const std::optional<int>& value) {
    if (value) {
        out += std::to_string(*value);
    }
}

void AppendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

void AppendDate(std::string& out, const std::chrono::year_month_day& date) {
    std::array<char, 16> buffer{};
    const int length =
        std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    out.append(buffer.data(), static_cast<std::size_t>(length));
}

void AppendTime(std::string& out, const gnss::UtcTime& time) {
    AppendTwoDigits(out, time.hour);
    out += ':';
    AppendTwoDigits(out, time.minute);
    out += ':';
    AppendTwoDigits(out, time.second);
    out += '.';
    out += static_cast<char>('0' + time.millisecond / 100 % 10);
    AppendTwoDigits(out, time.millisecond % 100);
    out += 'Z';
}

std::string_view FixWord(gnss::FixDimension dimension) {
    switch (dimension) {
    case gnss::FixDimension::NoFix:
        return "none";
    case gnss::FixDimension::TwoD:
        return "2d";
    case gnss::FixDimension::ThreeD:
        return "3d";
    }
    return "none";
}

constexpr std::array<std::string_view, gnss::kSystemCount> kSystemWords = {
    "gps", "sbas", "glonass", "galileo", "beidou", "qzss"};

constexpr std::string_view kCsvHeader =
    "# Kelvora cycle history: one row per reporting cycle, oldest first.\n"
    "# Empty field: unknown. utc: ISO 8601 UTC of the cycle's time tag. steady_s: seconds since\n"
    "# the first row. cycles: reporting cycles the row stands for. lat, lon: degrees WGS-84.\n"
    "# alt_m: metres above mean sea level. speed_mps: metres per second. used, view: satellites.\n";

void AppendCsvRow(std::string& out, const CycleRecord& record, gnss::TimePoint first) {
    const std::optional<gnss::UtcTime> time = record.UtcTime();
    if (time) {
        if (const auto date = record.UtcDate()) {
            AppendDate(out, *date);
            out += 'T';
        }
        AppendTime(out, *time);
    }
    out += ',';
    AppendFixed(out, std::chrono::duration<double>(record.Time() - first).count(), 3);
    out += ',';
    out += std::to_string(record.Cycles());
    out += ',';
    out += FixWord(record.Dimension());
    out += ',';
    out += gnss::Name(record.Quality());
    out += ',';
    AppendFixed(out, record.Latitude(), 7);
    out += ',';
    AppendFixed(out, record.Longitude(), 7);
    out += ',';
    AppendFixed(out, record.Altitude(), 2);
    out += ',';
    AppendFixed(out, record.Speed(), 3);
    for (const auto& dop : {record.Pdop(), record.Hdop(), record.Vdop()}) {
        out += ',';
        AppendFixed(out, dop, 2);
    }
    out += ',';
    AppendInt(out, record.UsedTotal());
    out += ',';
    AppendInt(out, record.InViewTotal());
    for (const gnss::System system : gnss::kSystems) {
        out += ',';
        AppendInt(out, record.Used(system));
        out += ',';
        AppendInt(out, record.InView(system));
    }
    out += '\n';
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
}

void AppendElement(std::string& out, std::string_view name, std::string_view value) {
    out += "<";
    out += name;
    out += ">";
    out += value;
    out += "</";
    out += name;
    out += ">";
}

void AppendTrackPoint(std::string& out, const CycleRecord& record) {
    out += "<trkpt lat=\"";
    AppendFixed(out, *record.Latitude(), 7);
    out += "\" lon=\"";
    // GPX takes longitudes in [-180, 180): the 180th meridian is written as -180.
    const double longitude = *record.Longitude();
    AppendFixed(out, longitude >= 180.0 ? longitude - 360.0 : longitude, 7);
    out += "\">";
    std::string value;
    if (record.Dimension() == gnss::FixDimension::ThreeD && record.Altitude()) {
        AppendFixed(value, record.Altitude(), 2);
        AppendElement(out, "ele", value);
    }
    const auto time = record.UtcTime();
    const auto date = record.UtcDate();
    if (time && date) {
        value.clear();
        AppendDate(value, *date);
        value += 'T';
        AppendTime(value, *time);
        AppendElement(out, "time", value);
    }
    AppendElement(out, "fix",
                  record.Quality() >= gnss::FixQuality::Dgps ? "dgps"
                                                             : FixWord(record.Dimension()));
    if (const auto used = record.UsedTotal()) {
        AppendElement(out, "sat", std::to_string(*used));
    }
    const std::array<std::pair<std::string_view, std::optional<double>>, 3> dops = {
        {{"hdop", record.Hdop()}, {"vdop", record.Vdop()}, {"pdop", record.Pdop()}}};
    for (const auto& [name, dop] : dops) {
        if (dop) {
            value.clear();
            AppendFixed(value, dop, 2);
            AppendElement(out, name, value);
        }
    }
    out += "</trkpt>\n";
}

} // namespace

std::string ToCsv(std::span<const CycleRecord> records) {
    std::string out(kCsvHeader);
    out += "utc,steady_s,cycles,fix,quality,lat,lon,alt_m,speed_mps,pdop,hdop,vdop,used,view";
    for (const std::string_view system : kSystemWords) {
        out += ',';
        out += system;
        out += "_used,";
        out += system;
        out += "_view";
    }
    out += '\n';
    for (const CycleRecord& record : records) {
        AppendCsvRow(out, record, records.front().Time());
    }
    return out;
}

std::string ToGpx(std::span<const CycleRecord> records, std::string_view creator) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"";
    AppendEscaped(out, creator);
    out += "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk>\n";
    bool inSegment = false;
    for (const CycleRecord& record : records) {
        const bool hasFix = record.Dimension() != gnss::FixDimension::NoFix && record.HasPosition();
        if (hasFix && !inSegment) {
            out += "<trkseg>\n";
        } else if (!hasFix && inSegment) {
            out += "</trkseg>\n";
        }
        inSegment = hasFix;
        if (hasFix) {
            AppendTrackPoint(out, record);
        }
    }
    if (inSegment) {
        out += "</trkseg>\n";
    }
    out += "</trk>\n</gpx>\n";
    return out;
}

} // namespace kelvora::history
