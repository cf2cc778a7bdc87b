#include "report.h"

#include "status_text.h"

#include <cstdio>

namespace kelvora::check {
namespace {

template <typename... Args> std::string Format(const char* pattern, Args... args) {
    char text[160];
    const int length = std::snprintf(text, sizeof text, pattern, args...);
    return length < 0 ? std::string()
                      : std::string(text, std::min<std::size_t>(length, sizeof text - 1));
}

std::string OrDash(std::string text) {
    return text.empty() ? "-" : text;
}

std::string PortTitle(const PortReport& port) {
    std::string title = port.port;
    if (!port.device.empty() && port.device != port.port)
        title += " (" + port.device + ")";
    return title;
}

void AppendSentences(std::string& out, const PortFigures& f) {
    out += "  sentences     good     bad    rate\n";
    for (std::size_t i = 0; i < kSentenceNames.size(); ++i) {
        const SentenceFigures& s = f.sentences[i];
        out += Format("    %-8s %7lld %7lld  %.1f/s\n", std::string(kSentenceNames[i]).c_str(),
                      static_cast<long long>(s.good), static_cast<long long>(s.bad), s.rate);
    }
    out += Format("  NMEA lines %lld, receiver frames %lld, TMC messages %lld\n",
                  static_cast<long long>(f.lines), static_cast<long long>(f.frames),
                  static_cast<long long>(f.tmc));
}

void AppendGnss(std::string& out, const PortFigures& f) {
    const gnss::Summary& g = f.gnss;
    const FigureValue fix = ValueOfFigure(f, "fix");
    out += "  GNSS: fix " + (fix.known ? FixText(f.fix) : FormatValue(FigureKind::Dimension, fix)) +
           ", satellites used/in view " +
           FormatValue(FigureKind::Count, ValueOfFigure(f, "sats.used")) + Format("/%d", g.inView);
    const std::string systems = SatelliteCountText(g);
    if (!systems.empty())
        out += " (" + systems + ")";
    out += "\n        SNR mean " +
           (g.inViewSnr.mean ? Format("%.1f", *g.inViewSnr.mean) : std::string("-")) + ", best " +
           (g.inViewSnr.best ? std::to_string(*g.inViewSnr.best) : std::string("-")) + " dB-Hz; " +
           (ValueOfFigure(f, "hdop").known ? OrDash(DopText(f.fix)) : std::string("DOP -")) +
           "; time to first fix " + OrDash(DurationText(g.timeToFirstFix)) + "\n";
}

// A figure's value as written, a reason why it is unknown, or "-".
std::string ValueOrReason(const PortFigures& f, std::string_view name, FigureKind kind) {
    const FigureValue value = ValueOfFigure(f, name);
    return value.known || !value.text.empty() ? FormatValue(kind, value) : "-";
}

void AppendRds(std::string& out, const PortFigures& f) {
    const std::string groups = Format(", %.1f groups/s\n", f.rdsGroups);
    const FigureValue pi = ValueOfFigure(f, "pi");
    if (f.reception == rds::Reception::Lost) {
        // A lost station is named by its last PI code, with how long ago it was heard; the
        // figures it sent are left out.
        out += "  RDS: station " + PiText(f.pi) + " (" + f.station + ") " + pi.text + groups;
    } else {
        const FigureValue pty = ValueOfFigure(f, "pty");
        out += "  RDS: PI " + (pi.known ? PiText(f.pi) : std::string("-")) + ", station " +
               (pi.known ? f.station : std::string("-")) + ", PS " +
               ValueOrReason(f, "ps", FigureKind::Text) + ", PTY " +
               (pty.known ? PtyText(f.pty) : ValueOrReason(f, "pty", FigureKind::Count)) + groups;
        out += "       RadioText " + ValueOrReason(f, "rt", FigureKind::Text) + "\n";
    }
    for (const std::string& message : f.tmcMessages)
        out += "  TMC: " + message + "\n";
}

void AppendResults(std::string& out, const PortReport& port) {
    for (const ExpectationResult& r : port.results) {
        out += r.outcome.held ? "  held    " : "  FAILED  ";
        out += r.expression + "  (value " + r.outcome.value + ")\n";
    }
}

std::string VerdictTitle(Verdict verdict) {
    switch (verdict) {
    case Verdict::Pass:
        return "PASS";
    case Verdict::Fail:
        return "FAIL";
    case Verdict::Error:
        return "ERROR";
    }
    return {};
}

} // namespace

std::string TextReport(const RunReport& run) {
    std::string out;
    for (const PortReport& port : run.ports) {
        out += PortTitle(port) + ": " + VerdictTitle(VerdictOf(port));
        if (run.interrupted)
            out += " (interrupted)";
        out += "\n";
        if (!port.error.empty())
            out += "  port error: " + port.error + "\n";
        if (port.tries > 1)
            out += Format("  tries: %d (opened again after a port error)\n", port.tries);
        if (port.opened) {
            const PortFigures& f = port.figures;
            out += Format("  read %.1f s, %llu bytes\n",
                          static_cast<double>(f.elapsed.count()) / 1000.0,
                          static_cast<unsigned long long>(f.bytes));
            AppendSentences(out, f);
            AppendGnss(out, f);
            AppendRds(out, f);
        }
        AppendResults(out, port);
    }
    return out;
}

std::string ProgressLine(const PortReport& port) {
    const PortFigures& f = port.figures;
    std::int64_t bad = 0;
    for (const SentenceFigures& s : f.sentences)
        bad += s.bad;
    std::size_t held = 0;
    for (const ExpectationResult& r : port.results)
        held += r.outcome.held ? 1 : 0;
    const FigureValue fix = ValueOfFigure(f, "fix");
    const FigureValue used = ValueOfFigure(f, "sats.used");
    const FigureValue pi = ValueOfFigure(f, "pi");
    std::string line =
        Format("%s  %.1fs  lines %lld bad %lld  frames %lld  fix %s  sats %s/%d  PI %s  TMC %lld",
               port.port.c_str(), static_cast<double>(f.elapsed.count()) / 1000.0,
               static_cast<long long>(f.lines), static_cast<long long>(bad),
               static_cast<long long>(f.frames),
               fix.known ? std::string(DimensionWord(f.fix.dimension)).c_str() : "-",
               used.known ? Format("%.0f", used.number).c_str() : "-", f.gnss.inView,
               pi.known ? Format("%04X", *f.pi).c_str() : "-", static_cast<long long>(f.tmc));
    if (!port.results.empty())
        line += Format("  %zu/%zu held", held, port.results.size());
    if (!port.error.empty())
        line += "  error: " + port.error;
    return line;
}

} // namespace kelvora::check
