/*
 * Writes a run as text for a person, and the short lines that show progress while ports are read.
 * The full report takes the ports in order: title and verdict, port error, origin of a replay and
 * tries, then the blocks of figures if the port was opened, and last the expectation results.
 * Helpers append these blocks to one string, and each ends its own lines. Unknown figures appear
 * as a dash or as the reason they are unknown. Progress lines are built to a width in bytes, with
 * the port and its state placed first and details added while they fit.
 */
#include "report.h"

#include "status_text.h"

#include <array>
#include <cstdio>

namespace kelvora::check {
namespace {

// The arguments go to snprintf as they are, so they have to match the pattern, and a std::string
// has to be passed with c_str().
template <typename... Args> std::string Format(const char* pattern, Args... args) {
    char text[160];
    const int length = std::snprintf(text, sizeof text, pattern, args...);
    // snprintf returns the length it needed, not the length it wrote. Taking the smaller of that
    // and 159 cuts a long text instead of reading past the buffer: a needed length of 200 gives
    // 159 characters. A negative length is an encoding error and gives an empty string.
    return length < 0 ? std::string()
                      : std::string(text, std::min<std::size_t>(length, sizeof text - 1));
}

std::string OrDash(std::string text) {
    return text.empty() ? "-" : text;
}

std::string PortTitle(const PortReport& port) {
    std::string title = port.port;
    // When the port was given as its device path, the path is not repeated.
    if (!port.device.empty() && port.device != port.port)
        title += " (" + port.device + ")";
    if (!port.serial.empty())
        title += ", unit " + port.serial;
    return title;
}

void AppendSentences(std::string& out, const PortFigures& f) {
    out += "  sentences     good     bad    rate\n";
    for (std::size_t i = 0; i < kSentenceNames.size(); ++i) {
        const SentenceFigures& s = f.sentences[i];
        // With these widths the two counts end in columns 20 and 28, just under "good" and "bad"
        // in the heading, so heading and pattern have to change together. The casts make the
        // counts match %lld whatever their own type is.
        out += Format("    %-8s %7lld %7lld  %s\n", std::string(kSentenceNames[i]).c_str(),
                      static_cast<long long>(s.good), static_cast<long long>(s.bad),
                      FormatValue(FigureKind::Rate, s.rate).c_str());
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
           FormatValue(FigureKind::Count, ValueOfFigure(f, "sats.used")) + "/" +
           FormatValue(FigureKind::Count, ValueOfFigure(f, "sats.view"));
    const std::string systems = SatelliteCountText(g);
    if (!systems.empty())
        out += " (" + systems + ")";
    // Whether hdop is known decides for the whole DOP text, because DopText reads f.fix directly
    // and not the figures looked up by name.
    out += "\n        SNR mean " +
           (g.inViewSnr.mean ? Format("%.1f", *g.inViewSnr.mean) : std::string("-")) + ", best " +
           (g.inViewSnr.best ? std::to_string(*g.inViewSnr.best) : std::string("-")) + " dB-Hz; " +
           (ValueOfFigure(f, "hdop").known ? OrDash(DopText(f.fix)) : std::string("DOP -")) +
           "; time to first fix " + OrDash(DurationText(g.timeToFirstFix)) + "\n";
}

// "1.2 m", or why it is unknown.
std::string MetresText(const PortFigures& f, std::string_view name) {
    const FigureValue value = ValueOfFigure(f, name);
    return value.known ? Format("%.1f m", value.number) : FormatValue(FigureKind::Metres, value);
}

// "98.0 %", or why it is unknown.
std::string ShareText(const PortFigures& f, std::string_view name) {
    const FigureValue value = ValueOfFigure(f, name);
    // The figure is a fraction: 0.98 is written as "98.0 %".
    return value.known ? Format("%.1f %%", value.number * 100.0)
                       : FormatValue(FigureKind::Share, value);
}

// The spread of the run's fixes and how often there was one.
void AppendPosition(std::string& out, const PortFigures& f) {
    const history::PositionStatistics& p = f.position;
    // Fixes of both kinds are counted together; the sum is printed only when cep95 is known.
    const std::uint64_t fixes = p.fixes2d + p.fixes3d;
    // An unknown spread already says how many fixes there were.
    if (ValueOfFigure(f, "cep95").known)
        out += "  Position: CEP50 " + MetresText(f, "cep50") + ", CEP95 " + MetresText(f, "cep95") +
               ", 2DRMS " + MetresText(f, "2drms") +
               Format(" around the %s (%llu fixes)", f.aroundReference ? "reference" : "mean",
                      static_cast<unsigned long long>(fixes));
    else
        out += "  Position: " + MetresText(f, "cep95") + " around the " +
               (f.aroundReference ? "reference" : "mean");
    // The distance of the mean is given only with a reference position; otherwise the mean is
    // itself the centre.
    if (f.aroundReference)
        out += ", mean " + MetresText(f, "offset") + " off";
    out += "; 3D " + ShareText(f, "availability.3d") + ", 2D or 3D " +
           ShareText(f, "availability.2d") + "\n";
    // Unlike the figures above, an unknown altitude gives no reason: its whole line is left out.
    if (ValueOfFigure(f, "alt.mean").known)
        out += "            altitude mean " + MetresText(f, "alt.mean") + ", 95 % within " +
               MetresText(f, "alt.spread95") + "\n";
}

// The TTFF trials, when there were any.
void AppendTrials(std::string& out, const PortFigures& f) {
    if (!f.ttff.run)
        return;
    const auto text = [&f](std::string_view name) {
        return FormatValue(FigureKind::Duration, ValueOfFigure(f, name));
    };
    out += Format("  TTFF trials: %zu with a 3D fix, %zu timed out; 3D min ", f.ttff.finished,
                  f.ttff.timeouts) +
           text("ttff.min") + ", median " + text("ttff.median") + ", max " + text("ttff.max") +
           "; 2D median " + text("ttff2d.median") + "\n";
}

// A figure's value as written, a reason why it is unknown, or "-".
std::string ValueOrReason(const PortFigures& f, std::string_view name, FigureKind kind) {
    const FigureValue value = ValueOfFigure(f, name);
    // Three cases: a known value is formatted, an unknown one with a text gives its reason, and an
    // unknown one without a text gives "-".
    return value.known || !value.text.empty() ? FormatValue(kind, value) : "-";
}

void AppendRds(std::string& out, const PortFigures& f) {
    // Both forms carry the line end, so groups has to be the last part of the line it is added to.
    const std::string groups =
        f.rdsGroups.known ? Format(", %.1f groups/s\n", f.rdsGroups.number)
                          : ", groups/s " + FormatValue(FigureKind::Rate, f.rdsGroups) + "\n";
    // pi tells whether the code is current, while f.pi holds the last code received. Both are
    // needed, because a lost station is still named by its code.
    const FigureValue pi = ValueOfFigure(f, "pi");
    // Written as an expectation takes it ("pi==D392"), not spaced as the window shows it.
    const std::string piCode = f.pi ? FormatValue(FigureKind::Pi, {true, double(*f.pi), {}}) : "-";
    if (f.reception == rds::Reception::Lost) {
        // A lost station is named by its last PI code, with how long ago it was heard; the
        // figures it sent are left out.
        out += "  RDS: station " + piCode + " (" + f.station + ") " + pi.text + groups;
    } else {
        const FigureValue pty = ValueOfFigure(f, "pty");
        out += "  RDS: PI " + (pi.known ? piCode : std::string("-")) + ", station " +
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
        // Tested first, because the outcome says nothing about an expectation that could not be
        // judged. The three words are padded to the same width, so the expressions line up.
        if (!r.unknownBecause.empty()) {
            out += "  UNKNOWN " + r.expression + "  (port error)\n";
            continue;
        }
        out += r.outcome.held ? "  held    " : "  FAILED  ";
        out += r.expression + "  (value " + r.outcome.value + ")\n";
    }
}

std::string RunEndTitle(const RunReport& run) {
    std::string title(RunEndWord(EndOf(run)));
    for (char& c : title)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (run.interrupted)
        title += " (" + InterruptionText(run) + ")";
    return title;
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
        // The verdict of an interrupted run rests on what had been read by then.
        if (run.interrupted)
            out += " so far";
        out += "\n";
        if (!port.error.empty())
            out += "  port error: " + port.error + "\n";
        if (port.replay) {
            const ReplayOrigin& r = *port.replay;
            out += "  replay of " + r.file + " recorded at " + r.recordedAt + " from " + r.port +
                   (r.device.empty() ? std::string() : " (" + r.device + ")") + "\n";
            if (!r.cutOff.empty())
                out += "  " + r.cutOff + "; replayed up to the cut\n";
        }
        if (port.tries > 1)
            out += Format("  tries: %d (opened again after a port error)\n", port.tries);
        // Depends on opened and not on error, so a port that failed while it was read still shows
        // the figures it had.
        if (port.opened) {
            const PortFigures& f = port.figures;
            out += Format("  read %.1f s, %llu bytes\n",
                          static_cast<double>(f.elapsed.count()) / 1000.0,
                          static_cast<unsigned long long>(f.bytes));
            AppendSentences(out, f);
            AppendGnss(out, f);
            AppendPosition(out, f);
            AppendTrials(out, f);
            AppendRds(out, f);
        }
        // Also for a port that was never opened, whose expectations are then listed as UNKNOWN.
        AppendResults(out, port);
    }
    out += Summary(run) + "\n";
    if (!run.outputError.empty())
        out += "output error: " + run.outputError + "\n";
    // The result comes last, after an output error if there is one, so the final line tells how
    // the run ended.
    return out + "Result: " + RunEndTitle(run) + "\n";
}

std::string ProgressLine(const PortReport& port, std::size_t width) {
    const PortFigures& f = port.figures;
    const std::int64_t bad = f.bad;
    std::size_t held = 0;
    for (const ExpectationResult& r : port.results)
        held += r.outcome.held ? 1 : 0;
    // An error takes the place of the held count; without expectations there is no state at all.
    std::string state = !port.error.empty()     ? "error"
                        : !port.results.empty() ? Format("%zu/%zu held", held, port.results.size())
                                                : "";
    // The 2 is for the spaces before the state.
    const std::size_t stateWidth = state.empty() ? 0 : state.size() + 2;
    // The port's name is shortened so that the state still fits: with width 20 and "3/3 held",
    // which needs 10 bytes, the name keeps at most 10.
    std::string line = port.port.substr(0, width > stateWidth ? width - stateWidth : 0);
    if (!state.empty())
        line += "  " + state;
    const FigureValue fix = ValueOfFigure(f, "fix");
    const FigureValue used = ValueOfFigure(f, "sats.used");
    const FigureValue view = ValueOfFigure(f, "sats.view");
    const FigureValue pi = ValueOfFigure(f, "pi");
    // The order is the order of importance, since details are dropped from the end. The PI entry
    // reads *f.pi, so a known pi figure has to mean that f.pi is set.
    const std::vector<std::string> details = {
        Format("%.1fs", static_cast<double>(f.elapsed.count()) / 1000.0),
        Format("lines %lld bad %lld", static_cast<long long>(f.lines), static_cast<long long>(bad)),
        Format("frames %lld", static_cast<long long>(f.frames)),
        "fix " + (fix.known ? std::string(DimensionWord(f.fix.dimension)) : std::string("-")),
        "sats " + (used.known ? Format("%.0f", used.number) : std::string("-")) + "/" +
            (view.known ? Format("%.0f", view.number) : std::string("-")),
        "PI " + (pi.known ? Format("%04X", *f.pi) : std::string("-")),
        Format("TMC %lld", static_cast<long long>(f.tmc)),
        port.error.empty() ? std::string() : port.error};
    // The details in their order, as many as fit whole.
    for (const std::string& detail : details) {
        // Stops at the first detail that does not fit, even if a later one would. With width 30,
        // "COM1  3/3 held" takes 14 bytes and "12.3s" brings it to 21; the lines detail would make
        // 38, so the line ends there. The error may be empty and ends the loop too, which loses
        // nothing as it is last.
        if (detail.empty() || line.size() + 2 + detail.size() > width)
            break;
        line += "  " + detail;
    }
    // Still needed when the state alone is wider than the line.
    return line.substr(0, width);
}

std::vector<std::string> ProgressLines(const std::vector<PortReport>& ports, std::size_t width,
                                       std::size_t rows) {
    std::vector<std::string> lines;
    // When the ports do not all fit, one row is kept for the sum: 10 ports in 4 rows give 3 lines
    // and "+7 more ports". With no rows, nothing is shown.
    const std::size_t shown = ports.size() <= rows ? ports.size() : (rows > 0 ? rows - 1 : 0);
    for (std::size_t i = 0; i < shown; ++i)
        lines.push_back(ProgressLine(ports[i], width));
    if (shown == ports.size())
        return lines;
    // Indexed by the numeric value of Verdict, 0 to 2, so a new verdict needs a larger array and a
    // place in the text below.
    std::array<std::size_t, 3> counts{};
    for (std::size_t i = shown; i < ports.size(); ++i)
        ++counts[static_cast<std::size_t>(VerdictOf(ports[i]))];
    const std::string more = Format("+%zu more ports: %zu pass, %zu fail, %zu error so far",
                                    ports.size() - shown, counts[0], counts[1], counts[2]);
    if (rows > 0)
        lines.push_back(more.substr(0, width));
    return lines;
}

} // namespace kelvora::check
