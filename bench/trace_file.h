#pragma once

// The trace file of the receiver simulator: one line per unit it sent ("NMEA <sentence>",
// "FRAME <hex>", "REPLY <hex>", "NOISE <hex>"), with lines describing TMC content in between.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::bench {

struct TraceUnit {
    enum class Kind : std::uint8_t { Sentence, Frame, Reply, Noise };
    Kind kind = Kind::Sentence;
    std::string wire; // the bytes as they went over the line, CR LF included
    // The line the tool shows for the unit, as Latin-1: in the NMEA pane for sentences and
    // noise, in the frame pane for frames and replies.
    std::string paneLine;

    [[nodiscard]] bool InFramePane() const { return kind == Kind::Frame || kind == Kind::Reply; }
};

struct Trace {
    std::vector<TraceUnit> units;
    std::uint64_t wireBytes = 0;
    std::uint64_t sentences = 0;
    std::uint64_t frames = 0; // frames and replies
    std::uint64_t noise = 0;
};

// Reads a whole trace; nullopt when the file cannot be read or holds a line it does not know.
[[nodiscard]] std::optional<Trace> ReadTrace(const std::string& path);

// The log line of received frame bytes: "Rx n/n:  " and each byte's two digits and a blank.
[[nodiscard]] std::string FrameLogLine(const std::string& bytes);

} // namespace kelvora::bench
