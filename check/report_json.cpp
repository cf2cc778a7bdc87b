/*
 * Writes the reports as JSON from the inside out: small helpers turn a text, a number or an
 * optional into a finished JSON fragment, and an object builder joins the fragments under their
 * names. The builder takes values as they are, so a fragment has to be valid JSON before it is
 * added. Many figures are looked up by name with ValueOfFigure, whose known flag decides between a
 * value and null. A port's object holds measured figures if the port was opened, while its verdict
 * and expectation results are written either way. The run's object wraps the port objects with its
 * ending and summary.
 */
#include "report.h"

#include "report_escape.h"
#include "status_text.h"

#include <array>
#include <cstdio>
#include <optional>

namespace kelvora::check {
namespace {

// RFC 8259: quote, backslash and the control characters are escaped; the rest is UTF-8 as is,
// with bytes that are not UTF-8 replaced.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : ValidUtf8(text)) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters in the test below; as unsigned they are copied as the UTF-8 they are.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonNumber(double number) {
    char text[48];
    // Ten significant digits without trailing zeros: 12.5 stays 12.5, 3.0 becomes 3, and whole
    // numbers of up to ten digits come out in full, without an exponent.
    std::snprintf(text, sizeof text, "%.10g", number);
    return text;
}

// Takes an optional of a type that converts to double. A missing value becomes null, so that it
// cannot be mistaken for a measured 0.
template <typename T> std::string JsonMaybe(const std::optional<T>& value) {
    return value ? JsonNumber(static_cast<double>(*value)) : "null";
}

// Changes the ASCII letters alone and does not depend on the locale. The result serves as a JSON
// name and, for satellite systems, as part of a figure's name.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

// Members are written "name": value, separated by commas, in the order they are added.
class JsonObject {
public:
    // The name is quoted and escaped here, but the value is appended as it stands, so a text has
    // to go through JsonString first. Names are not checked for duplicates. Returning the object
    // lets calls be chained, and Text() gives a new string, so a chain may start from a temporary.
    JsonObject& Add(std::string_view name, const std::string& json) {
        body_ += body_.empty() ? "" : ", ";
        body_ += JsonString(name) + ": " + json;
        return *this;
    }
    [[nodiscard]] std::string Text() const { return "{" + body_ + "}"; }

private:
    // The members so far, without the braces. While it is empty no member has been added, and that
    // is how Add knows to leave out the comma.
    std::string body_;
};

std::string JsonTextOrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

// The items have to be JSON already; they are joined without quoting. No items give "[]".
std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + "]";
}

// A figure's number, null when it is unknown.
std::string JsonValue(const FigureValue& value) {
    return value.known ? JsonNumber(value.number) : "null";
}

std::string SentencesJson(const PortFigures& f) {
    JsonObject sentences;
    // Names and figures are paired by index, so kSentenceNames and f.sentences have to keep the
    // same order.
    for (std::size_t i = 0; i < kSentenceNames.size(); ++i) {
        const SentenceFigures& s = f.sentences[i];
        sentences.Add(Lower(kSentenceNames[i]), JsonObject()
                                                    .Add("good", JsonNumber(s.good))
                                                    .Add("bad", JsonNumber(s.bad))
                                                    .Add("rate", JsonValue(s.rate))
                                                    .Text());
    }
    return sentences.Text();
}

// A figure's number, null when it is unknown or stale.
std::string JsonFigure(const PortFigures& f, std::string_view name) {
    const FigureValue value = ValueOfFigure(f, name);
    return value.known ? JsonNumber(value.number) : "null";
}

// The GNSS figures that were reported but are stale, with the seconds since.
std::string StaleJson(const PortFigures& f) {
    // Paired with gnssAges by index, so the names have to stand in the order of the GNSS figures.
    // If kFigureCount grows, the array still compiles with an empty name at its end, so a name has
    // to be added here too.
    constexpr std::array<std::string_view, gnss::kFigureCount> kNames = {
        "time", "fix", "position", "altitude", "motion", "dop", "used"};
    JsonObject stale;
    for (std::size_t i = 0; i < gnss::kFigureCount; ++i) {
        const PortFigures::Age& age = f.gnssAges[i];
        // A figure without a since time is left out, as is a current one, so an empty object means
        // that nothing is stale. An age of 2500 ms is written as 2.5.
        if (!age.current && age.since)
            stale.Add(std::string(kNames[i]),
                      JsonNumber(static_cast<double>(age.since->count()) / 1000.0));
    }
    return stale.Text();
}

std::string GnssJson(const PortFigures& f) {
    const gnss::Summary& g = f.gnss;
    JsonObject systems;
    for (gnss::System system : gnss::kSystems) {
        // The lower-case name is both the key in the report and the middle of the figure's name,
        // as in "sats." + name + ".used", so changing it for the output alone would break the
        // lookup.
        const std::string name = Lower(gnss::Name(system));
        systems.Add(name, JsonObject()
                              .Add("used", JsonFigure(f, "sats." + name + ".used"))
                              .Add("view", JsonFigure(f, "sats." + name + ".view"))
                              .Text());
    }
    // Stays empty when there was no first fix, which JsonMaybe then writes as null.
    std::optional<double> ttff;
    if (g.timeToFirstFix)
        ttff = static_cast<double>(g.timeToFirstFix->count()) / 1000.0;
    const FigureValue fix = ValueOfFigure(f, "fix");
    // fix and fix_quality are strings even when unknown, because FormatValue has a text for that
    // case as well; fix_text is null then. The two SNR values come straight from the summary and
    // not through a lookup by name, so they are null only when their optional is empty.
    return JsonObject()
        .Add("fix", JsonString(FormatValue(FigureKind::Dimension, fix)))
        .Add("fix_quality",
             JsonString(FormatValue(FigureKind::Quality, ValueOfFigure(f, "fix.quality"))))
        .Add("fix_text", fix.known ? JsonString(FixText(f.fix)) : "null")
        .Add("sats_used", JsonFigure(f, "sats.used"))
        .Add("sats_view", JsonFigure(f, "sats.view"))
        .Add("systems", systems.Text())
        .Add("snr_mean", JsonMaybe(g.inViewSnr.mean))
        .Add("snr_best", JsonMaybe(g.inViewSnr.best))
        .Add("pdop", JsonFigure(f, "pdop"))
        .Add("hdop", JsonFigure(f, "hdop"))
        .Add("vdop", JsonFigure(f, "vdop"))
        .Add("ttff_seconds", JsonMaybe(ttff))
        .Add("stale", StaleJson(f))
        .Text();
}

std::string_view ReceptionWord(rds::Reception reception) {
    // There is no default case, so that a compiler can warn when a new reception state is not
    // handled here.
    switch (reception) {
    case rds::Reception::None:
        return "none";
    case rds::Reception::Receiving:
        return "receiving";
    case rds::Reception::Lost:
        return "lost";
    }
    return {};
}

// A text figure in quotes, null when it is unknown, stale or lost.
std::string JsonText(const PortFigures& f, std::string_view name) {
    const FigureValue value = ValueOfFigure(f, name);
    return value.known ? JsonString(value.text) : "null";
}

// The RDS figures the check judges that were reported but are not current, with the seconds
// since.
std::string RdsStaleJson(const PortFigures& f) {
    struct Named {
        std::string_view name;
        rds::Figure figure;
    };
    // Each name carries its enum value, which is the index into rdsAges, so the order of this list
    // sets only the order of the output.
    constexpr std::array<Named, 4> kJudged = {{{"pi", rds::Figure::Pi},
                                               {"pty", rds::Figure::Pty},
                                               {"ps", rds::Figure::Ps},
                                               {"rt", rds::Figure::RadioText}}};
    JsonObject stale;
    for (const Named& judged : kJudged) {
        const PortFigures::Age& age = f.rdsAges[static_cast<std::size_t>(judged.figure)];
        if (!age.current && age.since)
            stale.Add(judged.name, JsonNumber(static_cast<double>(age.since->count()) / 1000.0));
    }
    return stale.Text();
}

std::string RdsJson(const PortFigures& f) {
    const FigureValue pi = ValueOfFigure(f, "pi");
    // The PI code is written as a string such as "D392" and not as a number, while pty is a
    // number. rdsGroups is already a FigureValue and needs no lookup by name.
    return JsonObject()
        .Add("reception", JsonString(ReceptionWord(f.reception)))
        .Add("pi", pi.known ? JsonString(FormatValue(FigureKind::Pi, pi)) : "null")
        .Add("station", JsonText(f, "station"))
        .Add("ps", JsonText(f, "ps"))
        .Add("pty", JsonFigure(f, "pty"))
        .Add("rt", JsonText(f, "rt"))
        .Add("groups_per_second", JsonValue(f.rdsGroups))
        .Add("stale", RdsStaleJson(f))
        .Text();
}

// The figures of the run's fixes and cycles, null while unknown, with the counts they come from.
std::string PositionJson(const PortFigures& f) {
    // These are the names ValueOfFigure knows and also the keys in the report, dots included; a
    // key cannot be renamed here without losing its figure.
    constexpr std::array<std::string_view, 8> kNames = {
        "cep50",    "cep95",        "2drms",           "offset",
        "alt.mean", "alt.spread95", "availability.3d", "availability.2d"};
    JsonObject o;
    o.Add("around", JsonString(f.aroundReference ? "reference" : "mean"))
        .Add("fixes", JsonNumber(static_cast<double>(f.position.fixes2d + f.position.fixes3d)))
        .Add("cycles", JsonNumber(static_cast<double>(f.availability.cycles)));
    for (const std::string_view name : kNames)
        o.Add(name, JsonFigure(f, name));
    return o.Text();
}

// The TTFF trials in seconds, null while unknown; null when no trial ran.
std::string TrialsJson(const PortFigures& f) {
    if (!f.ttff.run)
        return "null";
    // Trials that ran without a fix still give an object: the counts are there and the times are
    // null.
    JsonObject o;
    o.Add("trials", JsonNumber(static_cast<double>(f.ttff.finished)))
        .Add("timeouts", JsonNumber(static_cast<double>(f.ttff.timeouts)));
    for (const std::string_view name : {"ttff.min", "ttff.median", "ttff.max", "ttff2d.median"}) {
        const FigureValue value = ValueOfFigure(f, name);
        // The figures are in milliseconds: 32500 is written as 32.5.
        o.Add(name, value.known ? JsonNumber(value.number / 1000.0) : "null");
    }
    return o.Text();
}

// Each followed figure's minimum, maximum and mean over the run, null when unknown; a fix
// dimension or quality as its word and without a mean, a duration in seconds. null when the
// run was not followed.
std::string OverRunJson(const PortFigures& f) {
    const std::vector<std::string_view>& names = SpreadFigureNames();
    // The spreads are matched to the names by index, so this test also keeps the loop below from
    // reading past the end of overRun.
    if (f.overRun.size() != names.size())
        return "null";
    JsonObject overRun;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A name without a kind is treated as a count and so written as a plain number.
        const FigureKind kind = KindOfFigure(names[i]).value_or(FigureKind::Count);
        const bool word = kind == FigureKind::Dimension || kind == FigureKind::Quality;
        // The return type is spelled out because the branches return a literal and strings, from
        // which no common type would be deduced.
        const auto json = [kind, word](const FigureValue& value) -> std::string {
            if (!value.known)
                return "null";
            if (word)
                return JsonString(FormatValue(kind, value));
            return JsonNumber(kind == FigureKind::Duration ? value.number / 1000.0 : value.number);
        };
        JsonObject spread;
        spread.Add("min", json(f.overRun[i].min)).Add("max", json(f.overRun[i].max));
        // The mean of a fix dimension or quality could fall between two values and would have no
        // word.
        if (!word)
            spread.Add("mean", json(f.overRun[i].mean));
        overRun.Add(names[i], spread.Text());
    }
    return overRun.Text();
}

// held and value are written as they stand even for a result that could not be judged; a non-null
// unknown_because tells such a result from a failed one.
std::string ResultsJson(const PortReport& port) {
    std::vector<std::string> results;
    for (const ExpectationResult& r : port.results)
        results.push_back(JsonObject()
                              .Add("expression", JsonString(r.expression))
                              .Add("held", r.outcome.held ? "true" : "false")
                              .Add("value", JsonString(r.outcome.value))
                              .Add("unknown_because", JsonTextOrNull(r.unknownBecause))
                              .Text());
    return JsonArray(results);
}

std::string ReplayJson(const PortReport& port) {
    if (!port.replay)
        return "null";
    const ReplayOrigin& r = *port.replay;
    return JsonObject()
        .Add("file", JsonString(r.file))
        .Add("recorded_at", JsonString(r.recordedAt))
        .Add("recorded_from", JsonString(r.port))
        .Add("recorded_device", JsonTextOrNull(r.device))
        .Add("recorded_by", JsonTextOrNull(r.program))
        .Add("cut_off", JsonTextOrNull(r.cutOff))
        .Text();
}

// interrupted belongs to the run and is not stored in the port, so the caller has to pass it.
std::string PortJson(const PortReport& port, bool interrupted) {
    JsonObject o;
    o.Add("port", JsonString(port.port))
        .Add("device", JsonTextOrNull(port.device))
        .Add("serial", JsonTextOrNull(port.serial))
        .Add("verdict", JsonString(VerdictWord(VerdictOf(port))))
        .Add("error", JsonTextOrNull(port.error))
        .Add("interrupted", interrupted ? "true" : "false");
    o.Add("tries", JsonNumber(port.tries));
    o.Add("replay", ReplayJson(port));
    // For a port that was never opened, the names from seconds to over_run are missing altogether,
    // not null, so a script has to test for them.
    if (port.opened) {
        const PortFigures& f = port.figures;
        std::vector<std::string> messages;
        // Quoted one by one here, since JsonArray joins its items unchanged.
        for (const std::string& message : f.tmcMessages)
            messages.push_back(JsonString(message));
        o.Add("seconds", JsonNumber(static_cast<double>(f.elapsed.count()) / 1000.0))
            .Add("bytes", JsonNumber(static_cast<double>(f.bytes)))
            .Add("sentences", SentencesJson(f))
            .Add("lines", JsonNumber(static_cast<double>(f.lines)))
            .Add("frames", JsonNumber(static_cast<double>(f.frames)))
            .Add("tmc", JsonNumber(static_cast<double>(f.tmc)))
            .Add("tmc_messages", JsonArray(messages))
            .Add("gnss", GnssJson(f))
            .Add("position", PositionJson(f))
            .Add("ttff_trials", TrialsJson(f))
            .Add("rds", RdsJson(f))
            .Add("over_run", OverRunJson(f));
    }
    // Outside the block above, so that a port that could not be opened still lists its
    // expectations.
    o.Add("expectations", ResultsJson(port));
    return o.Text();
}

} // namespace

// The result stays on one line because the builders add no line ends and JsonString escapes those
// inside texts. A port on its own knows nothing of an interruption, so that member is false here.
std::string PortReportJson(const PortReport& port) {
    return PortJson(port, false);
}

std::string JsonReport(const RunReport& run) {
    std::vector<std::string> ports;
    // Each port starts on a line of its own, indented by two spaces; the separating comma stays at
    // the end of the line before.
    for (const PortReport& port : run.ports)
        ports.push_back("\n  " + PortJson(port, run.interrupted.has_value()));
    // Worked out once, so that ended and exit_code cannot disagree.
    const RunEnd end = EndOf(run);
    return JsonObject()
               .Add("station", JsonString(run.station))
               .Add("started", JsonString(UtcText(run.started)))
               .Add("version", JsonString(run.version))
               .Add("ended", JsonString(RunEndWord(end)))
               .Add("exit_code", std::to_string(ExitCodeOf(end)))
               .Add("interrupted", run.interrupted ? "true" : "false")
               .Add("interruption", JsonTextOrNull(InterruptionText(run)))
               .Add("output_error", JsonTextOrNull(run.outputError))
               .Add("summary", JsonString(Summary(run)))
               .Add("ports", JsonArray(ports))
               .Text() +
           "\n";
}

} // namespace kelvora::check
