#include "report.h"

#include "report_escape.h"

#include <cstdio>

namespace kelvora::check {
namespace {

// XML 1.0 allows no control characters but tab, LF and CR, even escaped: others are dropped;
// bytes that are not UTF-8 are replaced.
std::string XmlEscaped(std::string_view text) {
    std::string out;
    for (char c : ValidUtf8(text)) {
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
                  port.opened ? static_cast<double>(port.figures.elapsed.count()) / 1000.0 : 0.0);
    return text;
}

// CI servers split a class name at its dots into packages; a port's name may hold dots.
std::string ClassName(const std::string& port) {
    std::string name = "kelvora-check " + port;
    for (char& c : name)
        c = c == '.' ? '_' : c;
    return name;
}

// JUnit's timestamp is an xs:dateTime without a zone; the time is UTC.
std::string JunitTimestamp(std::chrono::system_clock::time_point at) {
    std::string text = UtcText(at);
    text.pop_back();
    return text;
}

enum class CaseEnd : std::uint8_t { Passed, Failure, Error };

struct TestCase {
    std::string name;
    CaseEnd end = CaseEnd::Passed;
    std::string type;    // "expectation", "port", "interrupted"
    std::string message; // also written as the element's text
};

// A case's own end, then an interruption over it: a run cut short proves nothing, so every
// case of it is an error that says so, with what the case found behind it.
void MarkInterrupted(TestCase& c, const std::string& interruption) {
    if (interruption.empty())
        return;
    c.message = c.message.empty() ? interruption : interruption + "; " + c.message;
    c.end = CaseEnd::Error;
    c.type = "interrupted";
}

// The fixed case "port" stands for opening and reading the port; then one case per
// expectation, so that a port has as many cases however it failed.
std::vector<TestCase> CasesOf(const PortReport& port, const std::string& interruption) {
    std::vector<TestCase> cases;
    TestCase read{"port", CaseEnd::Passed, {}, {}};
    if (!port.error.empty())
        read = {"port", CaseEnd::Error, "port", "port error: " + port.error};
    cases.push_back(read);
    for (const ExpectationResult& r : port.results) {
        TestCase c{r.expression, CaseEnd::Passed, {}, {}};
        if (!r.unknownBecause.empty())
            c = {r.expression, CaseEnd::Error, "port",
                 r.expression + " unknown: port error: " + r.unknownBecause};
        else if (!r.outcome.held)
            c = {r.expression, CaseEnd::Failure, "expectation",
                 r.expression + " did not hold: value " + r.outcome.value};
        cases.push_back(c);
    }
    for (TestCase& c : cases)
        MarkInterrupted(c, interruption);
    return cases;
}

std::string CaseXml(const TestCase& c, const std::string& classname, const std::string& time) {
    std::string out = "    <testcase" + Attribute("classname", classname) +
                      Attribute("name", c.name) + Attribute("time", time) + ">\n";
    if (c.end != CaseEnd::Passed) {
        const char* element = c.end == CaseEnd::Failure ? "failure" : "error";
        out += "      <" + std::string(element) + Attribute("message", c.message) +
               Attribute("type", c.type) + ">" + XmlEscaped(c.message) + "</" + element + ">\n";
    }
    return out + "    </testcase>\n";
}

struct Counts {
    std::size_t tests = 0;
    std::size_t failures = 0;
    std::size_t errors = 0;

    void Add(const Counts& other) {
        tests += other.tests;
        failures += other.failures;
        errors += other.errors;
    }
};

Counts CountsOf(const std::vector<TestCase>& cases) {
    Counts c;
    c.tests = cases.size();
    for (const TestCase& t : cases) {
        c.failures += t.end == CaseEnd::Failure ? 1 : 0;
        c.errors += t.end == CaseEnd::Error ? 1 : 0;
    }
    return c;
}

std::string CountAttributes(const Counts& c) {
    return Attribute("tests", std::to_string(c.tests)) +
           Attribute("failures", std::to_string(c.failures)) +
           Attribute("errors", std::to_string(c.errors)) + Attribute("skipped", "0");
}

std::string Property(std::string_view name, std::string_view value) {
    return "      <property" + Attribute("name", name) + Attribute("value", value) + "/>\n";
}

// Where a replayed port's figures come from; nothing for a port read.
std::string ReplayProperties(const PortReport& port) {
    if (!port.replay)
        return {};
    const ReplayOrigin& r = *port.replay;
    return Property("replay", r.file) + Property("recorded_at", r.recordedAt) +
           Property("recorded_from", r.port) + Property("recorded_device", r.device);
}

} // namespace

std::string JunitReport(const RunReport& run) {
    const std::string interruption = InterruptionText(run);
    const std::string_view ended = RunEndWord(EndOf(run));
    Counts total;
    std::string suites;
    for (const PortReport& port : run.ports) {
        const std::vector<TestCase> cases = CasesOf(port, interruption);
        const Counts counts = CountsOf(cases);
        total.Add(counts);
        const std::string time = Seconds(port);
        suites += "  <testsuite" + Attribute("name", port.port) + CountAttributes(counts) +
                  Attribute("time", time) + Attribute("timestamp", JunitTimestamp(run.started)) +
                  Attribute("hostname", run.station) + ">\n";
        suites += "    <properties>\n" + Property("device", port.device) +
                  Property("serial", port.serial) + Property("version", run.version) +
                  Property("ended", ended) +
                  Property("interrupted", run.interrupted ? "true" : "false") +
                  Property("tries", std::to_string(port.tries)) + ReplayProperties(port) +
                  "    </properties>\n";
        const std::string classname = ClassName(port.port);
        for (const TestCase& c : cases)
            suites += CaseXml(c, classname, time);
        suites += "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
           Attribute("name", "kelvora-check") + CountAttributes(total) + ">\n" + suites +
           "</testsuites>\n";
}

} // namespace kelvora::check
