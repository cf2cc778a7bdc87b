#include "report.h"

#include <cstdio>

namespace kelvora::check {
namespace {

// XML 1.0 allows no control characters but tab, LF and CR, even escaped: others are dropped.
std::string XmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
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
        case '\'':
            out += "&apos;";
            break;
        case '\n':
            out += "&#10;";
            break;
        default:
            if (u >= 0x20 || c == '\t' || c == '\r')
                out += c;
        }
    }
    return out;
}

std::string Attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + XmlEscaped(value) + "\"";
}

std::string Seconds(const PortReport& port) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f",
                  static_cast<double>(port.figures.elapsed.count()) / 1000.0);
    return text;
}

// A port error fails every test case of the port as an error; a port without expectations
// has one test case, "port", that stands for reading it.
std::string TestCases(const PortReport& port) {
    const std::string classname = Attribute("classname", "kelvora-check." + port.port);
    const std::string error =
        port.error.empty()
            ? ""
            : "      <error" + Attribute("message", "port error: " + port.error) + "/>\n";
    if (port.results.empty())
        return "    <testcase" + classname + Attribute("name", "port") + ">\n" + error +
               "    </testcase>\n";
    std::string out;
    for (const ExpectationResult& r : port.results) {
        out += "    <testcase" + classname + Attribute("name", r.expression) + ">\n";
        if (!error.empty())
            out += error;
        else if (!r.outcome.held)
            out += "      <failure" +
                   Attribute("message", r.expression + " did not hold: value " + r.outcome.value) +
                   Attribute("type", "expectation") + "/>\n";
        out += "    </testcase>\n";
    }
    return out;
}

struct Counts {
    std::size_t tests = 0;
    std::size_t failures = 0;
    std::size_t errors = 0;
};

Counts CountsOf(const PortReport& port) {
    Counts c;
    c.tests = port.results.empty() ? 1 : port.results.size();
    if (!port.error.empty()) {
        c.errors = c.tests;
        return c;
    }
    for (const ExpectationResult& r : port.results)
        c.failures += r.outcome.held ? 0 : 1;
    return c;
}

std::string CountAttributes(const Counts& c) {
    return Attribute("tests", std::to_string(c.tests)) +
           Attribute("failures", std::to_string(c.failures)) +
           Attribute("errors", std::to_string(c.errors));
}

} // namespace

std::string JunitReport(const RunReport& run) {
    Counts total;
    std::string suites;
    for (const PortReport& port : run.ports) {
        const Counts c = CountsOf(port);
        total.tests += c.tests;
        total.failures += c.failures;
        total.errors += c.errors;
        suites += "  <testsuite" + Attribute("name", port.port) + CountAttributes(c) +
                  Attribute("time", Seconds(port)) + ">\n";
        suites += "    <properties>\n      <property" + Attribute("name", "device") +
                  Attribute("value", port.device) + "/>\n      <property" +
                  Attribute("name", "interrupted") +
                  Attribute("value", run.interrupted ? "true" : "false") +
                  "/>\n    </properties>\n";
        suites += TestCases(port);
        suites += "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
           Attribute("name", "kelvora-check") + CountAttributes(total) + ">\n" + suites +
           "</testsuites>\n";
}

} // namespace kelvora::check
