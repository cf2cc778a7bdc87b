// Feeds arbitrary bytes through the stream splitter exactly as the reader thread does, in reads
// of varying size, each split into a batch whose units are then loaded one by one into the
// handlers' buffers; hands every line to the NMEA check and every frame to the log line and the
// frame read-out with one TMC table, and checks each step against small plain models of the
// splitting rule, the sentence counters and the TMC table.

#include "receive/nmea_sentence.h"
#include "receive/receiver_frame.h"
#include "receive/stream_splitter.h"
#include "receive/unit_batch.h"
#include "tmc/tmc_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelvora {
namespace {

[[noreturn]] void Fail(const char* condition, int line) {
    std::fprintf(stderr, "fuzz_receive_stream.cpp:%d: check failed: %s\n", line, condition);
    std::abort();
}

#define CHECK(condition) ((condition) ? void(0) : Fail(#condition, __LINE__))

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kDelimiter = 0x3F;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::size_t kLargestUnit = 4095; // a 4096-byte buffer with the zero byte behind
constexpr std::size_t kShortestFrame = 10; // 3F, PI, blocks B, C, D, 3F
constexpr std::size_t kLastPlace = 199;    // places 1..199 hold messages

bool EndsInCrLf(const Bytes& bytes) {
    return bytes.size() >= 2 && bytes[bytes.size() - 2] == kCr && bytes.back() == kLf;
}

// The splitting rule written out plainly. Between frames a 0x3F opens a frame and any other
// byte joins the line; in a frame every byte joins it, and a 0x3F ends it once it holds ten
// bytes. A line or frame that reaches 4095 bytes without ending is thrown away; after a line,
// so are the bytes outside frames up to and including the next LF (none if the line's last
// byte was one); after a frame, the bytes up to and including the next 3F or CR LF, whichever
// comes first, and an LF among them also ends a line's tail; at a CR LF, so is the line. The
// line-end test follows every byte, wherever it went.
struct SplitterModel {
    bool inFrame = false;
    bool skippingTail = false;
    bool skippingFrameTail = false;
    Bytes frameTail;
    Bytes line;
    Bytes frame;

    struct Step {
        RouteResult route = RouteResult::Stored;
        std::optional<Bytes> frame;
        std::optional<Bytes> line;
    };

    Step Feed(std::uint8_t b) {
        Step step;
        if (!inFrame && skippingFrameTail) {
            frameTail.push_back(b);
            skippingFrameTail = b != kDelimiter && !EndsInCrLf(frameTail);
            skippingTail = skippingTail && b != kLf;
            if (EndsInCrLf(frameTail))
                line.clear();
            step.route = RouteResult::TailSkipped;
        } else if (!inFrame && b == kDelimiter) {
            inFrame = true;
            frame.assign(1, b);
        } else if (!inFrame && skippingTail) {
            skippingTail = b != kLf;
            step.route = RouteResult::TailSkipped;
        } else if (!inFrame) {
            line.push_back(b);
            if (line.size() == kLargestUnit && !EndsInCrLf(line)) {
                skippingTail = line.back() != kLf;
                line.clear();
                step.route = RouteResult::LineDropped;
            }
        } else {
            frame.push_back(b);
            if (b == kDelimiter && frame.size() >= kShortestFrame) {
                step.route = RouteResult::FrameComplete;
                step.frame = frame;
                frame.clear();
                inFrame = false;
            } else if (frame.size() == kLargestUnit) {
                step.route = RouteResult::FrameDropped;
                frame.clear();
                inFrame = false;
                skippingFrameTail = true;
                frameTail.clear();
            }
        }
        if (EndsInCrLf(line)) {
            step.line = line;
            line.clear();
        }
        return step;
    }
};

// The TMC table as a growing list: place 0 is the hidden place that takes updates with no
// message to go to, and a new location that finds all 199 places taken.
struct TmcModel {
    struct Place {
        std::uint16_t location = 0;
        int extent = 0;
        int direction = 0;
        int event = 0;
        int event2 = 0;
        int length = 0;
    };
    std::vector<Place> places = std::vector<Place>(1);
    std::size_t current = 0;

    [[nodiscard]] std::size_t Find(std::uint16_t location) const {
        for (std::size_t place = 1; place < places.size(); ++place) {
            if (places[place].location == location) {
                return place;
            }
        }
        return 0;
    }

    void Apply(std::uint16_t b, std::uint16_t c, std::uint16_t d) {
        if ((b & 0x0010) != 0) {
            return; // tuning information
        }
        if ((b & 0x0008) != 0 || (c & 0x8000) != 0) {
            std::size_t place = Find(d);
            if (place == 0 && places.size() <= kLastPlace) {
                places.emplace_back();
                place = places.size() - 1;
            }
            current = place;
            Place& message = places[place];
            message.location = d;
            message.direction = (c >> 14) & 1;
            message.extent = (c >> 11) & 7;
            message.event = c & 0x7FF;
            return;
        }
        Place& message = places[current];
        const int label = (c >> 8) & 0xF;
        if (label == 9) {
            message.event2 = (c & 0xFF) * 8 + (d >> 13);
        } else if (label == 2) {
            message.length = (c >> 3) & 0x1F;
        }
    }
};

void CheckTable(const KelvoraDataFunctions& table, const TmcModel& model) {
    const std::int32_t count = table.GetCount();
    const std::int32_t current = table.GetCurrent();
    CHECK(count >= 0 && count <= static_cast<std::int32_t>(kLastPlace));
    CHECK(current >= 0 && current <= count);
    CHECK(static_cast<std::size_t>(count) == model.places.size() - 1);
    CHECK(static_cast<std::size_t>(current) == model.current);
    for (std::int32_t place = 1; place <= count; ++place) {
        const TmcMessage& message = table.Message(place);
        const TmcModel::Place& expected = model.places[static_cast<std::size_t>(place)];
        CHECK(message.Location == expected.location);
        CHECK(message.Extent == expected.extent);
        CHECK(message.Direction == expected.direction);
        CHECK(message.Event == expected.event);
        CHECK(message.Event2 == expected.event2);
        CHECK(message.Length == expected.length);
    }
}

void CheckTableTexts(const KelvoraDataFunctions& table, const TmcModel& model) {
    std::vector<std::uint16_t> locations;
    for (std::int32_t place = 1; place <= table.GetCount(); ++place) {
        locations.push_back(table.Message(place).Location);
    }
    std::sort(locations.begin(), locations.end());
    CHECK(std::adjacent_find(locations.begin(), locations.end()) == locations.end());
    for (std::int32_t place = 1; place <= table.GetCount(); ++place) {
        const TmcModel::Place& expected = model.places[static_cast<std::size_t>(place)];
        CHECK(table.FindLocation(expected.location) == place);
        CHECK(table.LocationText(place) == std::to_string(expected.location));
        CHECK(table.DirectionText(place) == (expected.direction == 0 ? "+" : "-"));
        CHECK(table.ExtentText(place) == std::to_string(expected.extent));
        CHECK(table.EventText(place) == std::to_string(expected.event));
        CHECK(table.Event2Text(place) == std::to_string(expected.event2));
        CHECK(table.LengthText(place) == std::to_string(expected.length));
    }
}

// The counted type at positions 3..5, as an index into SentenceCounters.
std::optional<std::size_t> TypeOf(const Bytes& line) {
    static const char* const kTypes[] = {"GGA", "GSA", "GSV", "RMC", "VTG"};
    if (line.size() < 6) {
        return std::nullopt;
    }
    for (std::size_t type = 0; type < 5; ++type) {
        if (std::memcmp(&line[3], kTypes[type], 3) == 0) {
            return type;
        }
    }
    return std::nullopt;
}

// The first "*" from position 1 on.
std::optional<std::size_t> StarOf(const Bytes& line) {
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '*') {
            return i;
        }
    }
    return std::nullopt;
}

unsigned XorBefore(const Bytes& line, std::size_t star) {
    unsigned checksum = 0;
    for (std::size_t i = 1; i < star; ++i) {
        checksum ^= line[i];
    }
    return checksum;
}

// The two bytes behind the "*", read the way strtol reads hexadecimal.
long CheckValue(const Bytes& line, std::size_t star) {
    const char field[3] = {static_cast<char>(line.at(star + 1)),
                           static_cast<char>(line.at(star + 2)), '\0'};
    return std::strtol(field, nullptr, 16);
}

// Which counter a line must change: the type at positions 3..5 decides whether it counts; the
// check value is compared with the exclusive or of positions 1 up to the first "*". A line
// without "*" has no check value and counts as wrong.
void CountExpected(const Bytes& line, SentenceCounters& expected) {
    const auto type = TypeOf(line);
    if (!type) {
        return;
    }
    const auto star = StarOf(line);
    if (star && CheckValue(line, *star) == static_cast<long>(XorBefore(line, *star))) {
        ++expected[*type].Good;
    } else {
        ++expected[*type].Bad;
    }
}

// Random bytes seldom carry a matching checksum, so the line is also tried with byte 1 changed
// so that its checksum equals the check value (it must count as good), and then so that it
// differs by one bit (it must count as bad).
void CheckMatchedChecksum(const Bytes& line) {
    const auto type = TypeOf(line);
    const auto star = StarOf(line);
    if (!type || !star || *star < 2) {
        return;
    }
    const long value = CheckValue(line, *star);
    if (value < 0 || value > 0xFF) {
        return;
    }
    const unsigned checksum = XorBefore(line, *star);
    for (const unsigned target : {static_cast<unsigned>(value), static_cast<unsigned>(value) ^ 1}) {
        Bytes variant = line;
        variant[1] = static_cast<std::uint8_t>(variant[1] ^ checksum ^ target);
        if (variant[1] == '*') {
            continue;
        }
        SentenceCounters counters{};
        EvaluateNmeaSentence(variant, counters);
        const bool good = target == static_cast<unsigned>(value);
        CHECK(counters[*type].Good == (good ? 1 : 0));
        CHECK(counters[*type].Bad == (good ? 0 : 1));
    }
}

bool SameCounters(const SentenceCounters& a, const SentenceCounters& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Good != b[i].Good || a[i].Previous != b[i].Previous || a[i].Bad != b[i].Bad) {
            return false;
        }
    }
    return true;
}

void HandLine(const ReceiveBuffers& buffers, const std::optional<Bytes>& modelLine,
              SentenceCounters& counters) {
    const std::int32_t length = buffers.NmeaLength;
    CHECK(modelLine.has_value());
    CHECK(length >= 2 && static_cast<std::size_t>(length) <= kLargestUnit);
    const std::span<const std::uint8_t> line(buffers.NmeaBuffer.data(),
                                             static_cast<std::size_t>(length));
    CHECK(line[line.size() - 2] == kCr && line.back() == kLf);
    CHECK(buffers.NmeaBuffer[static_cast<std::size_t>(length)] == 0);
    // Every 0x3F between frames opens a frame, so none ever reaches a line; and a line is
    // handed on at its first CR LF.
    for (std::size_t i = 0; i < line.size(); ++i) {
        CHECK(line[i] != kDelimiter);
        CHECK(i + 2 >= line.size() || !(line[i] == kCr && line[i + 1] == kLf));
    }
    CHECK(Bytes(line.begin(), line.end()) == *modelLine);

    SentenceCounters expected = counters;
    CountExpected(*modelLine, expected);
    int changed = 0;
    const SentenceCounters before = counters;
    EvaluateNmeaSentence(line, counters);
    for (std::size_t i = 0; i < counters.size(); ++i) {
        CHECK(counters[i].Previous == before[i].Previous);
        changed += counters[i].Good - before[i].Good;
        changed += counters[i].Bad - before[i].Bad;
    }
    CHECK(changed == 0 || changed == 1);
    CHECK(SameCounters(counters, expected));
    CheckMatchedChecksum(*modelLine);
}

// "%02X" of each byte value, formatted once.
const std::string& HexByte(std::uint8_t b) {
    static const std::vector<std::string> kTexts = [] {
        std::vector<std::string> texts;
        for (int value = 0; value < 256; ++value) {
            char text[3];
            std::snprintf(text, sizeof text, "%02X", value);
            texts.emplace_back(text);
        }
        return texts;
    }();
    return kTexts[b];
}

void HandFrame(const ReceiveBuffers& buffers, const std::optional<Bytes>& modelFrame,
               KelvoraDataFunctions& table, TmcModel& tmcModel) {
    const std::int32_t length = buffers.FrameLength;
    CHECK(modelFrame.has_value());
    CHECK(static_cast<std::size_t>(length) >= kShortestFrame &&
          static_cast<std::size_t>(length) <= kLargestUnit);
    const std::span<const std::uint8_t> frame(buffers.FrameBuffer.data(),
                                              static_cast<std::size_t>(length));
    CHECK(frame.front() == kDelimiter && frame.back() == kDelimiter);
    CHECK(buffers.FrameBuffer[static_cast<std::size_t>(length)] == 0);
    // A 0x3F at index 9 or later ends the frame at once; before that it is data.
    for (std::size_t i = kShortestFrame - 1; i + 1 < frame.size(); ++i) {
        CHECK(frame[i] != kDelimiter);
    }
    CHECK(Bytes(frame.begin(), frame.end()) == *modelFrame);

    std::string expectedLog =
        "Rx " + std::to_string(frame.size()) + "/" + std::to_string(frame.size()) + ":  ";
    const std::size_t headLength = expectedLog.size();
    for (std::uint8_t b : frame) {
        expectedLog += HexByte(b);
        expectedLog += ' ';
    }
    const std::string log = ReceiverFrameLogLine(frame);
    CHECK(log.size() == headLength + 3 * frame.size());
    CHECK(log == expectedLog);

    const FrameReadout readout = DecodeReceiverFrame(frame, table);
    CHECK(readout.PiText == HexByte(frame[1]) + " " + HexByte(frame[2]));
    const char* station = "unknown";
    if (frame[1] == 0xD3 && frame[2] == 0x91) {
        station = "EINSLIVE";
    } else if (frame[1] == 0xD3 && frame[2] == 0x92) {
        station = "WDR2";
    } else if (frame[1] == 0xD3 && frame[2] == 0x95) {
        station = "WDR5";
    }
    CHECK(readout.StationName == station);
    const auto word = [&](std::size_t high) {
        return static_cast<std::uint16_t>(frame[high] * 256 + frame[high + 1]);
    };
    CHECK(readout.B == word(3) && readout.C == word(5) && readout.D == word(7));
    const bool group8A = frame[3] >= 0x80 && frame[3] <= 0x87;
    CHECK(readout.IsGroup8A == group8A);
    if (group8A) {
        tmcModel.Apply(readout.B, readout.C, readout.D);
        CHECK(static_cast<std::size_t>(table.FindLocation(readout.D)) == tmcModel.Find(readout.D));
    }
    CheckTable(table, tmcModel);
}

void CheckSplitterState(const ReceiveBuffers& buffers, const SplitterModel& model) {
    CHECK(buffers.InFrame == kBetweenFrames || buffers.InFrame == kInsideFrame);
    CHECK((buffers.InFrame == kInsideFrame) == model.inFrame);
    CHECK(buffers.SkippingLineTail == model.skippingTail);
    CHECK(buffers.SkippingFrameTail == model.skippingFrameTail);
    CHECK(buffers.NmeaLength >= 0 && static_cast<std::size_t>(buffers.NmeaLength) < kLargestUnit);
    CHECK(static_cast<std::size_t>(buffers.NmeaLength) == model.line.size());
    CHECK(buffers.FrameLength >= 0 && static_cast<std::size_t>(buffers.FrameLength) < kLargestUnit);
    CHECK(static_cast<std::size_t>(buffers.FrameLength) == model.frame.size());
    if (buffers.InFrame == kBetweenFrames) {
        CHECK(buffers.FrameLength == 0);
    } else {
        CHECK(buffers.FrameLength >= 1 && buffers.FrameBuffer[0] == kDelimiter);
    }
}

} // namespace
} // namespace kelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;

    // Stale bytes everywhere and a state left mid-frame, as after an earlier reader: the reset
    // must drop them, and the zero byte behind each unit must be written, not found.
    static ReceiveBuffers buffers;
    buffers.NmeaBuffer.fill(0xA5);
    buffers.FrameBuffer.fill(0x5A);
    buffers.NmeaLength = 17;
    buffers.FrameLength = 5;
    buffers.InFrame = kInsideFrame;
    buffers.SkippingLineTail = true;
    buffers.SkippingFrameTail = true;
    buffers.FrameTailAfterCr = true;
    ResetBuffers(buffers);
    CHECK(buffers.NmeaLength == 0 && buffers.FrameLength == 0 &&
          buffers.InFrame == kBetweenFrames && !buffers.SkippingLineTail &&
          !buffers.SkippingFrameTail && !buffers.FrameTailAfterCr);

    static KelvoraDataFunctions table;
    table = KelvoraDataFunctions{};
    SentenceCounters counters{};
    SplitterModel splitter;
    TmcModel tmcModel;

    // The handlers' buffers, dirty so that a unit loaded without its zero byte shows.
    static ReceiveBuffers handed;
    handed.NmeaBuffer.fill(0xA5);
    handed.FrameBuffer.fill(0x5A);
    static UnitBatch batch;

    // Read sizes as a port delivers them: single bytes, short pieces, the reader's whole input
    // buffer, and everything at once (more than any read, so that the batch fills up).
    constexpr std::size_t kReadSizes[] = {1, 3, 64, 1, 4096, 17, SIZE_MAX};
    std::size_t start = 0;
    for (std::size_t read = 0; start < size; ++read) {
        const std::size_t readSize =
            std::min(kReadSizes[read % std::size(kReadSizes)], size - start);
        std::span<const std::uint8_t> received(data + start, readSize);
        start += readSize;
        while (!received.empty()) {
            batch.Clear();
            const std::size_t used = SplitIntoBatch(buffers, received, batch);
            CHECK(used > 0 && used <= received.size());
            std::vector<SplitterModel::Step> units;
            for (std::size_t i = 0; i < used; ++i) {
                SplitterModel::Step step = splitter.Feed(received[i]);
                if (step.frame || step.line) {
                    units.push_back(std::move(step));
                }
            }
            received = received.subspan(used);
            CHECK(static_cast<std::size_t>(batch.Count()) == units.size());
            for (std::int32_t i = 0; i < batch.Count(); ++i) {
                const SplitterModel::Step& expected = units[static_cast<std::size_t>(i)];
                if (batch.LoadUnit(i, handed) == UnitKind::ReceiverFrame) {
                    HandFrame(handed, expected.frame, table, tmcModel);
                    handed.FrameLength = 0;
                } else {
                    HandLine(handed, expected.line, counters);
                    handed.NmeaLength = 0;
                }
            }
            CheckSplitterState(buffers, splitter);
        }
    }

    // What is left unfinished is the model's partial line and frame.
    CHECK(Bytes(buffers.NmeaBuffer.begin(), buffers.NmeaBuffer.begin() + buffers.NmeaLength) ==
          splitter.line);
    CHECK(Bytes(buffers.FrameBuffer.begin(), buffers.FrameBuffer.begin() + buffers.FrameLength) ==
          splitter.frame);
    CheckTableTexts(table, tmcModel);
    return 0;
}
