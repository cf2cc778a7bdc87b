#include "status_text.h"

#include "call_letters.h"
#include "country.h"
#include "oda.h"
#include "rds_charset.h"
#include "rds_pty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace kelvora {

namespace {

template <typename... Args> std::string format(const char* pattern, Args... args) {
    char text[96];
    const int length = std::snprintf(text, sizeof text, pattern, args...);
    return length < 0 ? std::string()
                      : std::string(text, std::min<std::size_t>(length, sizeof text - 1));
}

void appendJoined(std::string& out, std::string_view part, std::string_view separator) {
    if (part.empty())
        return;
    if (!out.empty())
        out += separator;
    out += part;
}

// Trailing spaces are padding in the fixed-length RDS texts.
std::span<const std::uint8_t> withoutPadding(std::span<const std::uint8_t> bytes) {
    std::size_t length = bytes.size();
    while (length > 0 && bytes[length - 1] == rds::kSpace)
        --length;
    return bytes.first(length);
}

std::string trimmedUtf8(std::span<const std::uint8_t> bytes) {
    return rds::BytesToUtf8(withoutPadding(bytes));
}

// "1st", "2nd", "3rd", "4th" ... "11th", "12th", "13th" ... "21st", "31st".
std::string ordinal(unsigned number) {
    const unsigned tens = number / 10 % 10;
    const unsigned ones = number % 10;
    const char* suffix = "th";
    if (tens != 1 && ones == 1)
        suffix = "st";
    else if (tens != 1 && ones == 2)
        suffix = "nd";
    else if (tens != 1 && ones == 3)
        suffix = "rd";
    return std::to_string(number) + suffix;
}

// Tagged characters of the RadioText, or "?" for none.
std::string taggedOrUnknown(const std::optional<std::span<const std::uint8_t>>& chars) {
    return chars ? trimmedUtf8(*chars) : std::string("?");
}

} // namespace

std::string FixText(const gnss::Fix& fix) {
    using gnss::FixQuality;
    if (fix.dimension == gnss::FixDimension::NoFix || !gnss::HasPosition(fix.quality))
        return std::string(gnss::Name(FixQuality::None));
    if (fix.quality == FixQuality::DeadReckoning)
        return std::string(gnss::Name(fix.quality));
    const std::string dimension(gnss::Name(fix.dimension));
    if (fix.quality == FixQuality::Autonomous)
        return dimension;
    return std::string(gnss::Name(fix.quality)) + ", " + dimension;
}

std::string UtcText(const gnss::Fix& fix) {
    std::string text;
    if (fix.date && fix.date->ok())
        text = format("%04d-%02u-%02u", static_cast<int>(fix.date->year()),
                      static_cast<unsigned>(fix.date->month()),
                      static_cast<unsigned>(fix.date->day()));
    if (fix.time)
        appendJoined(text,
                     format("%02d:%02d:%02d", fix.time->hour, fix.time->minute, fix.time->second),
                     " ");
    if (!text.empty())
        text += " UTC";
    return text;
}

std::string PositionText(const gnss::Fix& fix) {
    if (!fix.latitude || !fix.longitude)
        return {};
    return format("%.6f° %c, %.6f° %c", std::fabs(*fix.latitude), *fix.latitude < 0 ? 'S' : 'N',
                  std::fabs(*fix.longitude), *fix.longitude < 0 ? 'W' : 'E');
}

std::string PositionForCopy(const gnss::Fix& fix) {
    if (!fix.latitude || !fix.longitude)
        return {};
    return format("%.6f, %.6f", *fix.latitude, *fix.longitude);
}

std::string AltitudeText(const gnss::Fix& fix) {
    std::string text;
    if (fix.altitude)
        text = format("%.1f m", *fix.altitude);
    if (fix.geoidSeparation)
        appendJoined(text, format("geoid %.1f m", *fix.geoidSeparation), ", ");
    return text;
}

std::string MotionText(const gnss::Fix& fix) {
    std::string text;
    if (fix.speed)
        text = format("%.1f km/h", *fix.speed * 3.6);
    if (fix.course)
        appendJoined(text, format("%.1f°", *fix.course), ", ");
    return text;
}

std::string DopText(const gnss::Fix& fix) {
    std::string text;
    const std::pair<const char*, const std::optional<double>&> dops[] = {
        {"PDOP %.1f", fix.pdop}, {"HDOP %.1f", fix.hdop}, {"VDOP %.1f", fix.vdop}};
    for (const auto& [pattern, value] : dops)
        if (value)
            appendJoined(text, format(pattern, *value), "  ");
    return text;
}

std::string SatelliteCountText(const gnss::Summary& summary) {
    std::string text;
    bool systemsUnknown = false;
    for (gnss::System system : gnss::kSystems) {
        const gnss::SystemCounts& counts = summary.Of(system);
        if (counts.inView == 0 && counts.used.value_or(0) == 0)
            continue;
        const std::string used = counts.used ? std::to_string(*counts.used) : std::string("?");
        systemsUnknown = systemsUnknown || !counts.used;
        appendJoined(text,
                     std::string(gnss::Name(system)) + " " + used + "/" +
                         std::to_string(counts.inView),
                     "  ");
    }
    if (summary.used && (systemsUnknown || text.empty()))
        appendJoined(text, format("%d used in all", *summary.used), ", ");
    return text;
}

std::string ElapsedText(std::chrono::seconds elapsed) {
    const long long seconds = std::max<long long>(elapsed.count(), 0);
    if (seconds < 60)
        return format("%lld s", seconds);
    if (seconds < 3600)
        return format("%lld min", seconds / 60);
    return format("%lld h", seconds / 3600);
}

std::string AgeText(std::chrono::seconds age) {
    return ElapsedText(age) + " ago";
}

std::string DurationText(std::optional<std::chrono::milliseconds> duration) {
    if (!duration)
        return {};
    return format("%.1f s", static_cast<double>(duration->count()) / 1000.0);
}

std::string PiText(std::optional<std::uint16_t> pi) {
    if (!pi)
        return {};
    return format("%02X %02X", *pi >> 8, *pi & 0xFF);
}

std::string PsText(const rds::PsName& ps) {
    if (!ps.Known())
        return {};
    std::string text = trimmedUtf8(ps.Name());
    if (ps.Pending())
        text += " (receiving \"" + trimmedUtf8(ps.Receiving()) + "\")";
    return text;
}

std::string PtyText(std::optional<std::uint8_t> pty) {
    if (!pty)
        return {};
    const std::string_view rds = rds::PtyName(*pty, rds::PtyTable::Rds);
    const std::string_view rbds = rds::PtyName(*pty, rds::PtyTable::Rbds);
    std::string text = std::to_string(*pty) + " " + std::string(rds);
    if (rbds != rds)
        text += " (RBDS: " + std::string(rbds) + ")";
    return text;
}

std::string FlagsText(std::optional<bool> tp, std::optional<bool> ta, std::optional<bool> music) {
    std::string text;
    if (tp)
        appendJoined(text, *tp ? "TP" : "no TP", ", ");
    if (ta)
        appendJoined(text, *ta ? "TA" : "no TA", ", ");
    if (music)
        appendJoined(text, *music ? "music" : "speech", ", ");
    return text;
}

std::string RadioTextText(const rds::RadioText& text) {
    const std::span<const std::uint8_t> chars = text.Text();
    std::size_t length = chars.size();
    while (length > 0 && chars[length - 1] == rds::kSpace && text.PositionReceived(length - 1))
        --length;
    std::string out;
    for (std::size_t position = 0; position < length; ++position) {
        if (text.PositionReceived(position))
            rds::AppendCharUtf8(out, chars[position]);
        else
            out += kMissingCharacter;
    }
    return out;
}

std::string ClockTimeText(const std::optional<rds::ClockTime>& clock) {
    if (!clock)
        return {};
    const auto local = clock->utc + clock->localOffset;
    const auto day = std::chrono::floor<std::chrono::days>(local);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(local - day);
    const long offset = clock->localOffset.count();
    const long magnitude = offset < 0 ? -offset : offset;
    return format("%04d-%02u-%02u %02ld:%02ld (UTC%c%02ld:%02ld)", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()),
                  static_cast<long>(time.minutes().count()), offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
}

std::string AfText(std::span<const std::uint16_t> frequencies) {
    std::string text;
    for (std::uint16_t frequency : frequencies)
        appendJoined(text, format("%.1f", frequency / 10.0), " ");
    if (!text.empty())
        text += " MHz";
    return text;
}

std::string TmcServiceText(const rds::Model& rds) {
    const rds::TmcInfo& tmc = rds.Tmc();
    std::string text;
    if (tmc.network)
        text = tmc.network->ltn == 0 ? std::string("encrypted")
                                     : "LTN " + std::to_string(tmc.network->ltn);
    if (tmc.service)
        appendJoined(text, "SID " + std::to_string(tmc.service->sid), ", ");
    if (tmc.network)
        appendJoined(text, tmc.network->enhancedMode ? "enhanced mode" : "basic mode", ", ");
    if (text.empty())
        for (const rds::Oda& oda : rds.OdaList())
            if (oda.aid == rds::kTmcAid || oda.aid == rds::kTmcAidAlternative)
                return "announced";
    return text;
}

std::string ReceptionQualityText(const rds::ReceptionQuality& quality, rds::TimePoint now) {
    if (!quality.Since())
        return {};
    std::string text;
    if (const std::optional<double> rate = quality.GroupsPerSecond(now))
        text = format("%.1f groups/s of %.1f (%.0f %%)", *rate, rds::kGroupsSentPerSecond,
                      *rate / rds::kGroupsSentPerSecond * 100.0);
    if (quality.PsTime())
        appendJoined(text, "PS in " + DurationText(quality.PsTime()), ", ");
    if (quality.RadioTextTime())
        appendJoined(text, "RadioText in " + DurationText(quality.RadioTextTime()), ", ");
    appendJoined(text, format("%llu repeated", static_cast<unsigned long long>(quality.Repeats())),
                 ", ");
    appendJoined(text,
                 format("%llu of %llu segments out of sequence",
                        static_cast<unsigned long long>(quality.OutOfSequence()),
                        static_cast<unsigned long long>(quality.Segments())),
                 ", ");
    return text;
}

std::string CountryText(std::optional<std::uint16_t> pi, std::optional<std::uint8_t> ecc) {
    if (!pi || !ecc)
        return {};
    const std::string codes = format("%X, %02X", *pi >> 12, *ecc);
    const std::string_view name = rds::CountryName(*pi, *ecc);
    if (name.empty())
        return "unknown country (" + codes + ")";
    return std::string(name) + " (" + codes + ")";
}

std::string LanguageText(std::optional<std::uint16_t> code) {
    if (!code)
        return {};
    const std::string_view name = rds::LanguageName(*code);
    if (name.empty())
        return format("language %02X", *code);
    return std::string(name) + format(" (%02X)", *code);
}

std::string PinText(const std::optional<rds::ProgrammeItemNumber>& pin) {
    if (!pin)
        return {};
    if (pin->None())
        return "none";
    return ordinal(pin->day) + format(", %02u:%02u", unsigned{pin->hour}, unsigned{pin->minute});
}

std::string PtynText(const rds::ProgrammeTypeName& ptyn) {
    return ptyn.Known() ? trimmedUtf8(ptyn.Name()) : std::string();
}

std::string LongPsText(const rds::LongPsName& longPs) {
    return longPs.Complete() ? rds::Utf8Text(withoutPadding(longPs.Bytes())) : std::string();
}

std::string RtPlusItemText(const rds::Model& rds) {
    const std::optional<bool> running = rds.RtPlus().ItemRunning();
    if (!running)
        return {};
    if (!*running)
        return "no item running";
    const auto title = rds.RtPlusItem(rds::kRtPlusTitle);
    const auto artist = rds.RtPlusItem(rds::kRtPlusArtist);
    if (!title && !artist)
        return {};
    return taggedOrUnknown(title) + " \u2013 " + taggedOrUnknown(artist);
}

std::string OtherNetworkText(const rds::OtherNetwork& network) {
    std::string text = PiText(network.pi);
    if (network.ps.Known())
        appendJoined(text, trimmedUtf8(network.ps.Name()), " ");
    if (network.pty)
        appendJoined(text, "PTY " + std::to_string(*network.pty), ", ");
    if (network.tp.value_or(false))
        appendJoined(text, "TP", ", ");
    if (network.ta.value_or(false))
        appendJoined(text, "TA", ", ");
    if (!network.af.Frequencies().empty())
        appendJoined(text, "AF " + std::to_string(network.af.Frequencies().size()), ", ");
    if (network.pin && !network.pin->None())
        appendJoined(text, "PIN " + PinText(network.pin), ", ");
    return text;
}

std::string DiText(const std::optional<rds::DecoderIdentification>& di) {
    if (!di)
        return {};
    std::string text = di->stereo ? "stereo" : "mono";
    if (di->artificialHead)
        appendJoined(text, "artificial head", ", ");
    if (di->compressed)
        appendJoined(text, "compressed", ", ");
    if (di->dynamicPty)
        appendJoined(text, "dynamic PTY", ", ");
    return text;
}

std::string VersionsText(std::uint32_t versions) {
    std::string text;
    for (std::uint8_t type : {0, 1, 4, 5})
        if ((versions >> type & 1U) != 0)
            appendJoined(text, rds::GroupTypeName(type), ", ");
    return text;
}

std::string OdaText(const rds::Oda& oda) {
    // IEC 62106 group 3A: 00000 (0A) names an application without groups of its own, 11111
    // (15B) a temporary data fault.
    constexpr std::uint8_t kNoGroups = 0;
    constexpr std::uint8_t kDataFault = 31;
    const std::string_view name = rds::OdaName(oda.aid);
    std::string text =
        name.empty() ? format("AID %04X", oda.aid) : std::string(name) + format(" (%04X)", oda.aid);
    if (oda.groupType == kNoGroups)
        return text + ", no groups of its own";
    if (oda.groupType == kDataFault)
        return text + ", temporary data fault";
    return text + " in " + std::string(rds::GroupTypeName(oda.groupType));
}

std::string RbdsCallLettersText(std::optional<std::uint16_t> pi) {
    if (!pi)
        return {};
    const std::string letters = rds::RbdsCallLetters(*pi);
    return letters.empty() ? std::string("unknown") : letters;
}

} // namespace kelvora
