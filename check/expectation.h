#pragma once

// Expectations over a port's figures, one comparison each: NAME OP VALUE, for example
// "gga.rate>=1", "corrupt==0", "fix>=3d", "ttff<=60s", "pi==D392", "ps==\"WDR2\"",
// "rds.groups>=10/s". Blanks around the parts are allowed.
//
// OP is one of == != < <= > >=; texts (ps, rt, station) and the PI code take only == and !=.
// VALUE depends on the figure's kind (see figures.h): a number; a rate with an optional "/s";
// a duration with its unit (ms, s, m, h; "1.5s"); a fix dimension (none, 2d, 3d) or quality
// (none, manual, simulated, dr, autonomous, precise, dgps, rtk-float, rtk-fixed), in this
// order, any case; "fix" with a word that names only a quality compares fix.quality; a PI
// code of one to four hex digits with an optional 0x; a text in double quotes, in which \"
// and \\ stand for " and \, compared without trailing blanks on either side.
// A figure that is not known yet (no fix, no PI code), or whose GNSS report is stale, fails
// every comparison.

#include "figures.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::check {

enum class Comparison : std::uint8_t {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual
};

struct Expectation {
    std::string text; // as given
    std::string name;
    FigureKind kind = FigureKind::Count;
    Comparison comparison = Comparison::Equal;
    double number = 0.0; // every kind but Text; milliseconds for a duration
    std::string wanted;  // Text
};

struct ParsedExpectation {
    std::optional<Expectation> expectation;
    std::string error; // names the expression and what is wrong with it, when not parsed
};

[[nodiscard]] ParsedExpectation ParseExpectation(std::string_view text);

struct Outcome {
    bool held = false;
    std::string value; // the figure's value as FormatValue writes it
};

[[nodiscard]] Outcome Evaluate(const Expectation& expectation, const PortFigures& figures);

// A positive duration such as "500ms", "10s", "2m", "1h"; nothing for anything else.
[[nodiscard]] std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text);

} // namespace kelvora::check
