#pragma once

#include "nmea.h"
#include "rds.h"
#include "restart.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

inline constexpr std::size_t kCommandSize = 5;
using CommandBytes = std::array<std::uint8_t, kCommandSize>;

enum class CommandKind : std::uint8_t {
    Start,    // FF 56 78 78 56: RDS/TMC output on, and output resumed after a stop
    RadioOff, // FF 46 00 78 46
    Stop,     // FF 53 78 78 53: all output off until the next start
    Tune,     // FF 46 nn 78 46, nn != 00: tune to 875 + nn and switch the radio on
    Other,    // any other five bytes beginning with FF
    SetRate,  // $PSRF103 with mode 0: output period of one sentence type
    Reset,    // $PMTK101 hot, $PMTK102 warm, $PMTK103 cold start
};

struct Command {
    CommandKind kind = CommandKind::Other;
    CommandBytes bytes{};                  // the five bytes of a binary command
    int frequency = 0;                     // Tune: 100 kHz units
    SentenceType type = SentenceType::Gga; // SetRate
    int period = 0;                        // SetRate: seconds between sentences, 0 = off
    ResetKind reset = ResetKind::Hot;      // Reset
};

// What five bytes beginning with FF ask for.
[[nodiscard]] Command ClassifyCommand(const CommandBytes& bytes);

// "$PSRF103,<msg>,<mode>,<rate>,<cksum>*hh", without its line end. Only a sentence with a
// correct checksum, mode 0 (set rate) and a message number the receiver sends (0 GGA,
// 1 GLL, 2 GSA, 3 GSV, 4 RMC, 5 VTG, 8 ZDA) yields a command; the checksum-enable field is
// ignored.
[[nodiscard]] std::optional<Command> ParseRateSentence(std::string_view sentence);

// "$PMTK101*32", "$PMTK102*31" or "$PMTK103*30", without its line end: the restart commands of
// MediaTek receivers, which carry no data field. Nothing for any other sentence or a wrong
// checksum.
[[nodiscard]] std::optional<Command> ParseResetSentence(std::string_view sentence);

// The sentences a MediaTek receiver sends once a restart is done and it takes commands again,
// "$PMTK011,MTKGPS*08" (system text) and "$PMTK010,001*2E" (system message 1, startup), each
// without "$", checksum and line end.
[[nodiscard]] std::vector<std::string_view> StartupBodies();

// Splits the bytes from the tool into commands: five raw bytes from each FF on, and text
// sentences from "$" to LF. Other bytes are skipped.
class CommandParser {
public:
    [[nodiscard]] std::optional<Command> Feed(std::uint8_t byte);

private:
    enum class State : std::uint8_t { Idle, Binary, Sentence };
    static constexpr std::size_t kMaxSentence = 82; // NMEA 0183 limit, "$" to LF

    void BeginBinary();

    State state_ = State::Idle;
    CommandBytes binary_{};
    std::size_t binaryLength_ = 0;
    std::string sentence_;
};

struct ReceiverState {
    bool radioOn = true;
    int frequency = 980; // 100 kHz units
    bool rdsStarted = false;
    bool stopped = false;
    // Seconds between two sentences of each type (GGA, GSA, GSV, RMC, VTG, GLL, ZDA), 0 = off.
    // VTG starts off so that a $PSRF103 switching it on shows.
    std::array<int, kSentenceTypeCount> periods = {1, 1, 1, 1, 0, 1, 1};

    [[nodiscard]] bool SendsNmea() const { return !stopped; }
    // The station whose groups go out now, or nullptr while RDS output is off or nothing is
    // received on the frequency.
    [[nodiscard]] const Station* RdsStation() const;
    [[nodiscard]] bool SentenceDue(SentenceType type, std::int64_t utcSeconds) const;
};

inline constexpr std::uint8_t kReplyAck = 0x06;
inline constexpr std::uint8_t kReplyNak = 0x15;
inline constexpr std::size_t kReplySize = 11;

// The answer to a five-byte command, eleven bytes:
//   0      0x3F
//   1      0x41 ("A", answer)
//   2      status: 0x06 done, 0x15 refused
//   3..7   the five command bytes
//   8      tuned frequency - 875 (0 to 205)
//   9      state flags: bit 0 radio on, bit 1 RDS/TMC output on, bit 2 output stopped
//   10     0x3F
// Only bytes 1 to 8 may equal 0x3F, where a receiving end still takes them as data.
[[nodiscard]] std::vector<std::uint8_t> ReplyFrame(const CommandBytes& command, std::uint8_t status,
                                                   const ReceiverState& state);

// Carries out a command and returns the answer frame, if the receiver sends one: five-byte
// commands are answered, rate sentences are not, and while output is stopped nothing is
// answered but the stop itself and the start that ends it.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ApplyCommand(ReceiverState& state,
                                                                    const Command& command);

} // namespace kelvora
