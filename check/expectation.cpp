#include "expectation.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace kelvora::check {
namespace {

struct OperatorWord {
    std::string_view text;
    Comparison comparison;
};

// Two-character operators first, so that "<=" is not read as "<" followed by "=".
constexpr std::array<OperatorWord, 6> kOperators = {{
    {"==", Comparison::Equal},
    {"!=", Comparison::NotEqual},
    {"<=", Comparison::LessOrEqual},
    {">=", Comparison::GreaterOrEqual},
    {"<", Comparison::Less},
    {">", Comparison::Greater},
}};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// RDS pads PS and RadioText with blanks, so a text is compared without trailing ones, on
// either side.
std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

std::optional<double> ParseNumber(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool RemoveSuffix(std::string_view& text, std::string_view suffix) {
    if (text.size() <= suffix.size() || !text.ends_with(suffix))
        return false;
    text.remove_suffix(suffix.size());
    return true;
}

// Milliseconds of a number with a time unit.
std::optional<double> ParseDurationMs(std::string_view text) {
    constexpr std::array<std::pair<std::string_view, double>, 4> kUnits = {
        {{"ms", 1.0}, {"s", 1000.0}, {"m", 60000.0}, {"h", 3600000.0}}};
    for (const auto& [unit, factor] : kUnits) {
        std::string_view number = text;
        if (RemoveSuffix(number, unit)) {
            if (const auto value = ParseNumber(number))
                return *value * factor;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// 0..1, or 0..100 with "%".
std::optional<double> ParseShare(std::string_view text) {
    const bool percent = RemoveSuffix(text, "%");
    std::optional<double> share = ParseNumber(text);
    if (share && percent)
        *share /= 100.0;
    if (!share || *share < 0.0 || *share > 1.0)
        return std::nullopt;
    return share;
}

std::optional<double> ParsePi(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || text.size() > 4 || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The text between double quotes, with \" and \\ read as " and \.
std::optional<std::string> ParseQuoted(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"')
            return std::nullopt;
        if (c == '\\') {
            if (i + 1 == text.size() || (text[i + 1] != '"' && text[i + 1] != '\\'))
                return std::nullopt;
            c = text[++i];
        }
        out.push_back(c);
    }
    return out;
}

// What a value of the kind looks like, for the message about one that is not.
std::string_view ValueShape(FigureKind kind) {
    switch (kind) {
    case FigureKind::Count:
    case FigureKind::Decimal:
        return "a number";
    case FigureKind::Rate:
        return "a rate (a number, optionally with /s)";
    case FigureKind::Metres:
        return "metres (a number not below 0 but for an altitude, optionally with m)";
    case FigureKind::Share:
        return "a share (0 to 1, or a percentage such as 90%)";
    case FigureKind::Duration:
        return "a duration with its unit (ms, s, m, h)";
    case FigureKind::Dimension:
        return "a fix dimension (none, 2d, 3d) or quality (dr, autonomous, dgps, rtk-float, ...)";
    case FigureKind::Quality:
        return "a fix quality (none, manual, simulated, dr, autonomous, precise, dgps, "
               "rtk-float, rtk-fixed)";
    case FigureKind::Pi:
        return "a PI code (up to four hex digits)";
    case FigureKind::Text:
        return "a text in double quotes";
    }
    return {};
}

// Reads the value into the expectation; false when it does not fit the figure's kind.
bool ReadValue(std::string_view text, Expectation& e) {
    std::optional<double> number;
    switch (e.kind) {
    case FigureKind::Count:
    case FigureKind::Decimal:
        number = ParseNumber(text);
        break;
    case FigureKind::Rate:
        RemoveSuffix(text, "/s");
        number = ParseNumber(text);
        break;
    case FigureKind::Metres:
        RemoveSuffix(text, "m");
        number = ParseNumber(text);
        // Distances are never negative; an altitude below mean sea level is.
        if (number && *number < 0.0 && !e.name.starts_with("alt.mean"))
            number.reset();
        break;
    case FigureKind::Share:
        number = ParseShare(text);
        break;
    case FigureKind::Duration:
        number = ParseDurationMs(text);
        break;
    case FigureKind::Dimension:
        if (const auto dimension = DimensionOfWord(text))
            number = static_cast<double>(*dimension);
        break;
    case FigureKind::Quality:
        if (const auto quality = QualityOfWord(text))
            number = static_cast<double>(*quality);
        break;
    case FigureKind::Pi:
        number = ParsePi(text);
        break;
    case FigureKind::Text:
        if (auto quoted = ParseQuoted(text)) {
            e.wanted = std::move(*quoted);
            return true;
        }
        return false;
    }
    e.number = number.value_or(0.0);
    return number.has_value();
}

bool Compare(double value, Comparison comparison, double wanted) {
    switch (comparison) {
    case Comparison::Equal:
        return value == wanted;
    case Comparison::NotEqual:
        return value != wanted;
    case Comparison::Less:
        return value < wanted;
    case Comparison::LessOrEqual:
        return value <= wanted;
    case Comparison::Greater:
        return value > wanted;
    case Comparison::GreaterOrEqual:
        return value >= wanted;
    }
    return false;
}

// "fix" compares the dimension; with a word that names only a quality ("fix>=dgps",
// "fix==dr") it compares the quality, as expressions written before the two were told apart
// mean; so do fix.min and fix.max.
std::string FigureOfName(std::string_view name, std::string_view value) {
    const bool qualityWord = !DimensionOfWord(value) && QualityOfWord(value);
    if (qualityWord && name == "fix")
        return "fix.quality";
    if (qualityWord && (name == "fix.min" || name == "fix.max"))
        return "fix.quality" + std::string(name.substr(3));
    return std::string(name);
}

ParsedExpectation Failure(std::string_view text, std::string_view why) {
    return {std::nullopt, "expectation '" + std::string(text) + "': " + std::string(why)};
}

} // namespace

ParsedExpectation ParseExpectation(std::string_view text) {
    const std::size_t at = text.find_first_of("=!<>");
    if (at == std::string_view::npos)
        return Failure(text, "no comparison (== != < <= > >=)");
    const OperatorWord* op = nullptr;
    for (const OperatorWord& candidate : kOperators) {
        if (text.substr(at).starts_with(candidate.text)) {
            op = &candidate;
            break;
        }
    }
    if (op == nullptr)
        return Failure(text, "no comparison (== != < <= > >=)");
    const std::string_view value = Trimmed(text.substr(at + op->text.size()));
    const std::string name = FigureOfName(Trimmed(text.substr(0, at)), value);
    if (name.empty())
        return Failure(text, "no figure before the comparison");
    for (char c : name) {
        if (!IsNameChar(c))
            return Failure(text, "'" + std::string(name) + "' is not a figure name");
    }
    const std::optional<FigureKind> kind = KindOfFigure(name);
    if (!kind)
        return Failure(text, "unknown figure '" + std::string(name) + "'");
    Expectation e;
    e.text = std::string(text);
    e.name = std::string(name);
    e.kind = *kind;
    e.comparison = op->comparison;
    const bool ordered =
        op->comparison != Comparison::Equal && op->comparison != Comparison::NotEqual;
    if (ordered && (e.kind == FigureKind::Text || e.kind == FigureKind::Pi))
        return Failure(text, std::string(name) + " is compared only with == or !=");
    if (value.empty())
        return Failure(text, "no value after the comparison");
    if (!ReadValue(value, e))
        return Failure(text,
                       "'" + std::string(value) + "' is not " + std::string(ValueShape(e.kind)));
    return {std::move(e), {}};
}

Outcome Evaluate(const Expectation& expectation, const PortFigures& figures) {
    const FigureValue value = ValueOfFigure(figures, expectation.name);
    Outcome outcome;
    outcome.value = FormatValue(expectation.kind, value);
    if (!value.known)
        return outcome;
    if (expectation.kind == FigureKind::Text) {
        const bool same =
            WithoutTrailingBlanks(value.text) == WithoutTrailingBlanks(expectation.wanted);
        outcome.held = expectation.comparison == Comparison::Equal ? same : !same;
    } else {
        outcome.held = Compare(value.number, expectation.comparison, expectation.number);
    }
    return outcome;
}

std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text) {
    const std::optional<double> ms = ParseDurationMs(text);
    if (!ms || *ms < 1.0 || *ms > 1e12)
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<std::int64_t>(*ms));
}

} // namespace kelvora::check
