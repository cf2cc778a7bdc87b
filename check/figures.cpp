#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace kelvora::check {
namespace {

using Getter = std::function<FigureValue(const PortFigures&)>;

struct FigureRule {
    std::string name;
    FigureKind kind;
    Getter get;
    // Followed over the run by RunSpread; not for the figures that sum up the run themselves.
    bool followed = true;
};

FigureValue Known(double number) {
    return {true, number, {}};
}

FigureValue KnownText(const std::string& text) {
    return {true, 0.0, text};
}

template <typename T> FigureValue Maybe(const std::optional<T>& value) {
    return value ? Known(static_cast<double>(*value)) : FigureValue{};
}

FigureValue MaybeText(const std::optional<std::string>& text) {
    return text ? KnownText(*text) : FigureValue{};
}

std::string Seconds(const char* pattern, std::chrono::milliseconds age) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, static_cast<double>(age.count()) / 1000.0);
    return text;
}

FigureValue Stale(const PortFigures::Age& age) {
    FigureValue stale;
    if (age.since)
        stale.text = Seconds("stale (%.1fs old)", *age.since);
    return stale;
}

// The value of a GNSS figure while the model calls it current; else unknown, saying how old
// it is.
FigureValue IfCurrent(const PortFigures& f, gnss::Figure figure, FigureValue value) {
    const PortFigures::Age& age = f.gnssAges[static_cast<std::size_t>(figure)];
    return age.current ? value : Stale(age);
}

// A count of satellites in view while GSV sets tell them; else unknown, saying how old they are.
FigureValue IfInView(const PortFigures& f, int count) {
    return f.satellites.current ? Known(count) : Stale(f.satellites);
}

// The value of an RDS figure while the model calls it current. Otherwise unknown: for a lost
// station with the time since its last group, for a station received again with the figure's
// age until a group reports it anew.
FigureValue IfCurrent(const PortFigures& f, rds::Figure figure, FigureValue value) {
    const PortFigures::Age& age = f.rdsAges[static_cast<std::size_t>(figure)];
    if (age.current)
        return value;
    const PortFigures::Age& heard = f.rdsAges[static_cast<std::size_t>(rds::Figure::Pi)];
    if (f.reception == rds::Reception::Lost && heard.since)
        return {false, 0.0, Seconds("lost (%.1fs ago)", *heard.since)};
    return Stale(age);
}

// Names as the expressions write them: lower case, in the order of gnss::kSystems.
constexpr std::array<std::string_view, gnss::kSystemCount> kSystemWords = {
    "gps", "sbas", "glonass", "galileo", "beidou", "qzss"};

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

void AddSentenceRules(std::vector<FigureRule>& rules) {
    for (std::size_t i = 0; i < kSentenceNames.size(); ++i) {
        const std::string type = Lower(kSentenceNames[i]);
        rules.push_back({type + ".good", FigureKind::Count,
                         [i](const PortFigures& f) { return Known(f.sentences[i].good); }});
        rules.push_back({type + ".bad", FigureKind::Count,
                         [i](const PortFigures& f) { return Known(f.sentences[i].bad); }});
        rules.push_back({type + ".rate", FigureKind::Rate,
                         [i](const PortFigures& f) { return f.sentences[i].rate; }});
    }
    rules.push_back({"bad", FigureKind::Count, [](const PortFigures& f) { return Known(f.bad); }});
    rules.push_back(
        {"invalid", FigureKind::Count, [](const PortFigures& f) { return Known(f.invalid); }});
    rules.push_back({"frames.invalid", FigureKind::Count,
                     [](const PortFigures& f) { return Known(f.framesInvalid); }});
    // One figure for a clean stream: every unit the receiver sent was sound.
    rules.push_back({"corrupt", FigureKind::Count, [](const PortFigures& f) {
                         return Known(f.bad + f.invalid + f.framesInvalid);
                     }});
    rules.push_back(
        {"lines", FigureKind::Count, [](const PortFigures& f) { return Known(f.lines); }});
    rules.push_back(
        {"frames", FigureKind::Count, [](const PortFigures& f) { return Known(f.frames); }});
}

void AddGnssRules(std::vector<FigureRule>& rules) {
    using gnss::Figure;
    rules.push_back({"fix", FigureKind::Dimension, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Fix,
                                          Known(static_cast<double>(f.fix.dimension)));
                     }});
    rules.push_back({"fix.quality", FigureKind::Quality, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Fix,
                                          Known(static_cast<double>(f.fix.quality)));
                     }});
    rules.push_back({"sats.used", FigureKind::Count, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Used, Maybe(f.gnss.used));
                     }});
    rules.push_back({"sats.view", FigureKind::Count,
                     [](const PortFigures& f) { return IfInView(f, f.gnss.inView); }});
    for (std::size_t i = 0; i < gnss::kSystemCount; ++i) {
        const std::string prefix = "sats." + std::string(kSystemWords[i]);
        rules.push_back({prefix + ".used", FigureKind::Count, [i](const PortFigures& f) {
                             return IfCurrent(f, Figure::Used, Maybe(f.gnss.systems[i].used));
                         }});
        rules.push_back({prefix + ".view", FigureKind::Count, [i](const PortFigures& f) {
                             return IfInView(f, f.gnss.systems[i].inView);
                         }});
    }
    rules.push_back({"snr.best", FigureKind::Decimal,
                     [](const PortFigures& f) { return Maybe(f.gnss.inViewSnr.best); }});
    rules.push_back({"snr.mean", FigureKind::Decimal,
                     [](const PortFigures& f) { return Maybe(f.gnss.inViewSnr.mean); }});
    rules.push_back({"pdop", FigureKind::Decimal, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Dop, Maybe(f.fix.pdop));
                     }});
    rules.push_back({"hdop", FigureKind::Decimal, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Dop, Maybe(f.fix.hdop));
                     }});
    rules.push_back({"vdop", FigureKind::Decimal, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Dop, Maybe(f.fix.vdop));
                     }});
    rules.push_back({"ttff", FigureKind::Duration, [](const PortFigures& f) {
                         return f.gnss.timeToFirstFix
                                    ? Known(static_cast<double>(f.gnss.timeToFirstFix->count()))
                                    : FigureValue{};
                     }});
}

// A figure of the run's fixes; unknown, saying how many there are, until there are enough.
FigureValue OfFixes(const std::optional<double>& value, std::uint64_t fixes) {
    if (value)
        return Known(*value);
    return {false, 0.0,
            "unknown (" + std::to_string(fixes) + " fixes, " +
                std::to_string(history::kMinFixesForStatistics) + " needed)"};
}

// A share of the run's cycles; unknown, saying how many there are, until there are enough.
FigureValue OfCycles(const std::optional<double>& share, std::uint64_t cycles) {
    if (share && cycles >= kMinCyclesForAvailability)
        return Known(*share);
    return {false, 0.0,
            "unknown (" + std::to_string(cycles) + " cycles, " +
                std::to_string(kMinCyclesForAvailability) + " needed)"};
}

FigureValue AltitudeSpread(const PortFigures& f) {
    const history::PositionStatistics& p = f.position;
    if (p.altitudeLow && p.altitudeHigh)
        return Known(*p.altitudeHigh - *p.altitudeLow);
    return OfFixes(std::nullopt, p.fixes3d);
}

FigureValue Offset(const PortFigures& f) {
    if (!f.aroundReference)
        return {false, 0.0, "unknown (no reference given)"};
    if (f.position.meanOffset)
        return Known(*f.position.meanOffset);
    return {false, 0.0, "unknown (no fix)"};
}

// A time of the TTFF trials; unknown without trials, or when none found such a fix.
FigureValue TrialTime(const PortFigures& f, const std::optional<std::chrono::milliseconds>& time) {
    if (!f.ttff.run)
        return {false, 0.0, "unknown (no TTFF trials)"};
    if (!time)
        return {false, 0.0, "unknown (no trial found the fix)"};
    return Known(static_cast<double>(time->count()));
}

FigureValue TrialCount(const PortFigures& f, std::size_t count) {
    return f.ttff.run ? Known(static_cast<double>(count))
                      : FigureValue{false, 0.0, "unknown (no TTFF trials)"};
}

void AddTrialRules(std::vector<FigureRule>& rules) {
    rules.push_back({"ttff.min", FigureKind::Duration,
                     [](const PortFigures& f) { return TrialTime(f, f.ttff.threeD.min); }, false});
    rules.push_back({"ttff.median", FigureKind::Duration,
                     [](const PortFigures& f) { return TrialTime(f, f.ttff.threeD.median); },
                     false});
    rules.push_back({"ttff.max", FigureKind::Duration,
                     [](const PortFigures& f) { return TrialTime(f, f.ttff.threeD.max); }, false});
    rules.push_back({"ttff2d.median", FigureKind::Duration,
                     [](const PortFigures& f) { return TrialTime(f, f.ttff.twoD.median); }, false});
    rules.push_back({"ttff.trials", FigureKind::Count,
                     [](const PortFigures& f) { return TrialCount(f, f.ttff.finished); }, false});
    rules.push_back({"ttff.timeouts", FigureKind::Count,
                     [](const PortFigures& f) { return TrialCount(f, f.ttff.timeouts); }, false});
}

void AddRunRules(std::vector<FigureRule>& rules) {
    const auto fixes = [](const PortFigures& f) { return f.position.fixes2d + f.position.fixes3d; };
    rules.push_back({"cep50", FigureKind::Metres,
                     [fixes](const PortFigures& f) { return OfFixes(f.position.cep50, fixes(f)); },
                     false});
    rules.push_back({"cep95", FigureKind::Metres,
                     [fixes](const PortFigures& f) { return OfFixes(f.position.cep95, fixes(f)); },
                     false});
    rules.push_back(
        {"2drms", FigureKind::Metres,
         [fixes](const PortFigures& f) { return OfFixes(f.position.twoDrms, fixes(f)); }, false});
    rules.push_back({"offset", FigureKind::Metres, Offset, false});
    rules.push_back(
        {"alt.mean", FigureKind::Metres,
         [](const PortFigures& f) { return OfFixes(f.position.altitudeMean, f.position.fixes3d); },
         false});
    rules.push_back({"alt.spread95", FigureKind::Metres, AltitudeSpread, false});
    rules.push_back({"availability.3d", FigureKind::Share,
                     [](const PortFigures& f) {
                         return OfCycles(f.availability.threeD, f.availability.cycles);
                     },
                     false});
    rules.push_back({"availability.2d", FigureKind::Share,
                     [](const PortFigures& f) {
                         return OfCycles(f.availability.twoDOrBetter, f.availability.cycles);
                     },
                     false});
}

FigureValue RadioTextValue(const PortFigures& f) {
    if (f.radioText && !f.radioTextComplete)
        return {false, 0.0, "incomplete"};
    return MaybeText(f.radioText);
}

void AddRdsRules(std::vector<FigureRule>& rules) {
    using rds::Figure;
    rules.push_back({"pi", FigureKind::Pi,
                     [](const PortFigures& f) { return IfCurrent(f, Figure::Pi, Maybe(f.pi)); }});
    rules.push_back({"station", FigureKind::Text, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Pi,
                                          f.pi ? KnownText(f.station) : FigureValue{});
                     }});
    rules.push_back({"ps", FigureKind::Text, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Ps, MaybeText(f.ps));
                     }});
    rules.push_back({"pty", FigureKind::Count,
                     [](const PortFigures& f) { return IfCurrent(f, Figure::Pty, Maybe(f.pty)); }});
    rules.push_back({"rt", FigureKind::Text, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::RadioText, RadioTextValue(f));
                     }});
    rules.push_back(
        {"rds.groups", FigureKind::Rate, [](const PortFigures& f) { return f.rdsGroups; }});
    rules.push_back({"tmc", FigureKind::Count, [](const PortFigures& f) { return Known(f.tmc); }});
}

void AddRdsQualityRules(std::vector<FigureRule>& rules) {
    rules.push_back({"rds.quality", FigureKind::Share,
                     [](const PortFigures& f) { return f.rdsQuality.share; }});
    // The times and counts sum up the station's reception themselves.
    rules.push_back({"rds.ps.time", FigureKind::Duration,
                     [](const PortFigures& f) { return f.rdsQuality.psTime; }, false});
    rules.push_back({"rds.rt.time", FigureKind::Duration,
                     [](const PortFigures& f) { return f.rdsQuality.radioTextTime; }, false});
    rules.push_back({"rds.repeats", FigureKind::Count,
                     [](const PortFigures& f) { return f.rdsQuality.repeats; }, false});
    rules.push_back({"rds.out_of_sequence", FigureKind::Count,
                     [](const PortFigures& f) { return f.rdsQuality.outOfSequence; }, false});
}

// The ECC as two hex digits, as IEC 62106 Annex D lists it: "E0".
FigureValue EccValue(const PortFigures& f) {
    if (!f.ecc)
        return {};
    char ecc[4];
    std::snprintf(ecc, sizeof ecc, "%02X", *f.ecc);
    return KnownText(ecc);
}

// The country while the ECC is current; for a pair that no table names, unknown with the codes.
FigureValue CountryValue(const PortFigures& f) {
    if (f.country || !f.ecc || !f.pi)
        return MaybeText(f.country);
    char codes[48];
    std::snprintf(codes, sizeof codes, "unknown (no country for %X, %02X)", *f.pi >> 12, *f.ecc);
    return {false, 0.0, codes};
}

void AddRdsStationRules(std::vector<FigureRule>& rules) {
    using rds::Figure;
    rules.push_back({"ecc", FigureKind::Text,
                     [](const PortFigures& f) { return IfCurrent(f, Figure::Ecc, EccValue(f)); }});
    rules.push_back({"country", FigureKind::Text, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Ecc, CountryValue(f));
                     }});
    rules.push_back({"ptyn", FigureKind::Text, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Ptyn, MaybeText(f.ptyn));
                     }});
    rules.push_back({"lps", FigureKind::Text, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::LongPs, MaybeText(f.longPs));
                     }});
    // Taken from the RadioText by the RT+ tags: current while both are.
    rules.push_back({"rt.title", FigureKind::Text, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::RadioText,
                                          IfCurrent(f, Figure::RtPlus, MaybeText(f.rtTitle)));
                     }});
    rules.push_back({"rt.artist", FigureKind::Text, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::RadioText,
                                          IfCurrent(f, Figure::RtPlus, MaybeText(f.rtArtist)));
                     }});
    rules.push_back({"eon", FigureKind::Count, [](const PortFigures& f) {
                         return IfCurrent(f, Figure::Eon, Known(f.otherNetworks));
                     }});
}

const std::vector<FigureRule>& Rules() {
    static const std::vector<FigureRule> rules = [] {
        std::vector<FigureRule> all;
        AddSentenceRules(all);
        AddGnssRules(all);
        AddRunRules(all);
        AddTrialRules(all);
        AddRdsRules(all);
        AddRdsQualityRules(all);
        AddRdsStationRules(all);
        return all;
    }();
    return rules;
}

const FigureRule* FindRule(std::string_view name) {
    for (const FigureRule& rule : Rules()) {
        if (rule.name == name)
            return &rule;
    }
    return nullptr;
}

constexpr std::array<std::string_view, 3> kDimensionWords = {"none", "2d", "3d"};
constexpr std::array<std::string_view, gnss::kFixQualityCount> kQualityWords = {
    "none", "manual", "simulated", "dr", "autonomous", "precise", "dgps", "rtk-float", "rtk-fixed"};

template <typename T, std::size_t N>
std::optional<T> OfWord(const std::array<std::string_view, N>& words, std::string_view word) {
    const std::string lower = Lower(word);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == lower)
            return static_cast<T>(i);
    }
    return std::nullopt;
}

// Up to two decimals, without trailing zeros: "47", "38.25", "0.9".
std::string Decimal(double number) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", number);
    std::string out(text);
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    return out;
}

enum class SpreadPart : std::uint8_t { Min, Max, Mean };

struct SpreadName {
    std::size_t index; // in SpreadFigureNames()
    FigureKind kind;   // of the part
    SpreadPart part;
};

// NAME.min, NAME.max or NAME.mean of a figure followed over the run.
std::optional<SpreadName> FindSpread(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, SpreadPart>, 3> kParts = {
        {{".min", SpreadPart::Min}, {".max", SpreadPart::Max}, {".mean", SpreadPart::Mean}}};
    for (const auto& [suffix, part] : kParts) {
        if (!name.ends_with(suffix))
            continue;
        const std::string_view base = name.substr(0, name.size() - suffix.size());
        const std::vector<std::string_view>& names = SpreadFigureNames();
        const auto found = std::find(names.begin(), names.end(), base);
        if (found == names.end())
            return std::nullopt;
        FigureKind kind = FindRule(base)->kind;
        if (part == SpreadPart::Mean) {
            if (kind == FigureKind::Dimension || kind == FigureKind::Quality)
                return std::nullopt;
            if (kind == FigureKind::Count)
                kind = FigureKind::Decimal;
        }
        return SpreadName{static_cast<std::size_t>(found - names.begin()), kind, part};
    }
    return std::nullopt;
}

} // namespace

std::optional<FigureKind> KindOfFigure(std::string_view name) {
    if (const FigureRule* rule = FindRule(name))
        return rule->kind;
    if (const std::optional<SpreadName> spread = FindSpread(name))
        return spread->kind;
    return std::nullopt;
}

const std::vector<std::string_view>& SpreadFigureNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> numeric;
        for (const FigureRule& rule : Rules()) {
            if (rule.followed && rule.kind != FigureKind::Text && rule.kind != FigureKind::Pi)
                numeric.push_back(rule.name);
        }
        return numeric;
    }();
    return names;
}

std::vector<std::string_view> FigureNames() {
    std::vector<std::string_view> names;
    for (const FigureRule& rule : Rules())
        names.push_back(rule.name);
    return names;
}

FigureValue ValueOfFigure(const PortFigures& figures, std::string_view name) {
    if (const FigureRule* rule = FindRule(name))
        return rule->get(figures);
    const std::optional<SpreadName> spread = FindSpread(name);
    if (!spread)
        return {};
    if (figures.overRun.size() != SpreadFigureNames().size())
        return {false, 0.0, "unknown (not followed over the run)"};
    const FigureSpread& over = figures.overRun[spread->index];
    switch (spread->part) {
    case SpreadPart::Min:
        return over.min;
    case SpreadPart::Max:
        return over.max;
    case SpreadPart::Mean:
        return over.mean;
    }
    return {};
}

std::string_view DimensionWord(gnss::FixDimension dimension) {
    return kDimensionWords[static_cast<std::size_t>(dimension)];
}

std::optional<gnss::FixDimension> DimensionOfWord(std::string_view word) {
    return OfWord<gnss::FixDimension>(kDimensionWords, word);
}

std::string_view QualityWord(gnss::FixQuality quality) {
    return kQualityWords[static_cast<std::size_t>(quality)];
}

std::optional<gnss::FixQuality> QualityOfWord(std::string_view word) {
    return OfWord<gnss::FixQuality>(kQualityWords, word);
}

std::string FormatValue(FigureKind kind, const FigureValue& value) {
    if (!value.known)
        return value.text.empty() ? "unknown" : value.text;
    char text[48];
    switch (kind) {
    case FigureKind::Count:
        std::snprintf(text, sizeof text, "%.0f", value.number);
        return text;
    case FigureKind::Rate:
        std::snprintf(text, sizeof text, "%.1f/s", value.number);
        return text;
    case FigureKind::Duration:
        std::snprintf(text, sizeof text, "%.1fs", value.number / 1000.0);
        return text;
    case FigureKind::Decimal:
        return Decimal(value.number);
    case FigureKind::Metres:
        std::snprintf(text, sizeof text, "%.1fm", value.number);
        return text;
    case FigureKind::Share:
        std::snprintf(text, sizeof text, "%.1f%%", value.number * 100.0);
        return text;
    case FigureKind::Dimension:
        return std::string(DimensionWord(static_cast<gnss::FixDimension>(value.number)));
    case FigureKind::Quality:
        return std::string(QualityWord(static_cast<gnss::FixQuality>(value.number)));
    case FigureKind::Pi:
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value.number));
        return text;
    case FigureKind::Text:
        return "\"" + value.text + "\"";
    }
    return {};
}

} // namespace kelvora::check
