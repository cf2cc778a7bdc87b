#include "commands.h"

#include <charconv>
#include <utility>

namespace kelvora {
namespace {

constexpr CommandBytes kStart = {0xFF, 0x56, 0x78, 0x78, 0x56};
constexpr CommandBytes kStop = {0xFF, 0x53, 0x78, 0x78, 0x53};
constexpr std::uint8_t kTuneCode = 0x46;
constexpr int kLowestFrequency = 875;
constexpr int kHighestFrequency = 1080;

// SiRF message numbers of $PSRF103 for the types the receiver sends.
constexpr std::array<std::pair<int, SentenceType>, kSentenceTypeCount> kRateMessages = {{
    {0, SentenceType::Gga},
    {1, SentenceType::Gll},
    {2, SentenceType::Gsa},
    {3, SentenceType::Gsv},
    {4, SentenceType::Rmc},
    {5, SentenceType::Vtg},
    {8, SentenceType::Zda},
}};

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

std::optional<int> DecimalField(std::string_view field) {
    int value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || error != std::errc{} || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t comma = text.find(','); comma != std::string_view::npos;
         comma = text.find(',', start)) {
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

bool ChecksumMatches(std::string_view body, std::string_view digits) {
    if (digits.size() != 2) {
        return false;
    }
    const auto high = HexDigit(digits[0]);
    const auto low = HexDigit(digits[1]);
    return high && low && (*high << 4 | *low) == NmeaChecksum(body);
}

} // namespace

Command ClassifyCommand(const CommandBytes& bytes) {
    Command command;
    command.bytes = bytes;
    if (bytes == kStart) {
        command.kind = CommandKind::Start;
    } else if (bytes == kStop) {
        command.kind = CommandKind::Stop;
    } else if (bytes[0] == 0xFF && bytes[1] == kTuneCode && bytes[3] == 0x78 &&
               bytes[4] == kTuneCode) {
        command.kind = bytes[2] == 0 ? CommandKind::RadioOff : CommandKind::Tune;
        command.frequency = kLowestFrequency + bytes[2];
    }
    return command;
}

std::optional<Command> ParseRateSentence(std::string_view sentence) {
    constexpr std::string_view kHead = "$PSRF103,";
    const std::size_t star = sentence.find('*');
    if (!sentence.starts_with(kHead) || star == std::string_view::npos ||
        !ChecksumMatches(sentence.substr(1, star - 1), sentence.substr(star + 1))) {
        return std::nullopt;
    }
    const auto fields = SplitFields(sentence.substr(kHead.size(), star - kHead.size()));
    if (fields.size() != 4) {
        return std::nullopt;
    }
    const auto message = DecimalField(fields[0]);
    const auto mode = DecimalField(fields[1]);
    const auto rate = DecimalField(fields[2]);
    if (!message || !rate || mode != 0 || *rate < 0 || *rate > 255) {
        return std::nullopt;
    }
    for (const auto& [number, type] : kRateMessages) {
        if (number == *message) {
            Command command;
            command.kind = CommandKind::SetRate;
            command.type = type;
            command.period = *rate;
            return command;
        }
    }
    return std::nullopt;
}

std::optional<Command> ParseResetSentence(std::string_view sentence) {
    constexpr std::array<std::pair<std::string_view, ResetKind>, 3> kResets = {{
        {"PMTK101", ResetKind::Hot},
        {"PMTK102", ResetKind::Warm},
        {"PMTK103", ResetKind::Cold},
    }};
    const std::size_t star = sentence.find('*');
    if (!sentence.starts_with('$') || star == std::string_view::npos ||
        !ChecksumMatches(sentence.substr(1, star - 1), sentence.substr(star + 1))) {
        return std::nullopt;
    }
    const std::string_view body = sentence.substr(1, star - 1);
    for (const auto& [name, kind] : kResets) {
        if (body == name) {
            Command command;
            command.kind = CommandKind::Reset;
            command.reset = kind;
            return command;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> StartupBodies() {
    return {"PMTK011,MTKGPS", "PMTK010,001"};
}

std::optional<Command> CommandParser::Feed(std::uint8_t byte) {
    switch (state_) {
    case State::Idle:
        if (byte == 0xFF) {
            BeginBinary();
        } else if (byte == '$') {
            state_ = State::Sentence;
            sentence_ = '$';
        }
        return std::nullopt;
    case State::Binary:
        binary_[binaryLength_++] = byte;
        if (binaryLength_ < kCommandSize) {
            return std::nullopt;
        }
        state_ = State::Idle;
        return ClassifyCommand(binary_);
    case State::Sentence:
        if (byte == 0xFF) {
            BeginBinary();
        } else if (byte == '$') {
            sentence_ = '$';
        } else if (byte == '\n') {
            state_ = State::Idle;
            if (sentence_.ends_with('\r')) {
                sentence_.pop_back();
            }
            if (auto reset = ParseResetSentence(sentence_)) {
                return reset;
            }
            return ParseRateSentence(sentence_);
        } else if (sentence_.size() >= kMaxSentence) {
            state_ = State::Idle;
        } else {
            sentence_.push_back(static_cast<char>(byte));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void CommandParser::BeginBinary() {
    state_ = State::Binary;
    binary_ = {};
    binary_[0] = 0xFF;
    binaryLength_ = 1;
}

const Station* ReceiverState::RdsStation() const {
    return !stopped && rdsStarted && radioOn ? FindStation(frequency) : nullptr;
}

bool ReceiverState::SentenceDue(SentenceType type, std::int64_t utcSeconds) const {
    const int period = periods[static_cast<std::size_t>(type)];
    return SendsNmea() && period > 0 && utcSeconds % period == 0;
}

std::vector<std::uint8_t> ReplyFrame(const CommandBytes& command, std::uint8_t status,
                                     const ReceiverState& state) {
    const auto flags = static_cast<std::uint8_t>(
        (state.radioOn ? 1 : 0) | (state.rdsStarted ? 2 : 0) | (state.stopped ? 4 : 0));
    const auto channel = static_cast<std::uint8_t>(state.frequency - kLowestFrequency);
    return {kFrameDelimiter, 'A',        status,  command[0], command[1],     command[2],
            command[3],      command[4], channel, flags,      kFrameDelimiter};
}

std::optional<std::vector<std::uint8_t>> ApplyCommand(ReceiverState& state,
                                                      const Command& command) {
    std::uint8_t status = kReplyAck;
    switch (command.kind) {
    case CommandKind::Start:
        state.stopped = false;
        state.rdsStarted = true;
        break;
    case CommandKind::RadioOff:
        state.radioOn = false;
        break;
    case CommandKind::Stop:
        // The answer still goes out; everything after it waits for the next start.
        state.stopped = true;
        return ReplyFrame(command.bytes, kReplyAck, state);
    case CommandKind::Tune:
        if (command.frequency <= kHighestFrequency) {
            state.frequency = command.frequency;
            state.radioOn = true;
        } else {
            status = kReplyNak;
        }
        break;
    case CommandKind::Other:
        status = kReplyNak;
        break;
    case CommandKind::SetRate:
        state.periods[static_cast<std::size_t>(command.type)] = command.period;
        return std::nullopt;
    case CommandKind::Reset:
        // The restart itself is the simulator's; it answers with its startup sentences.
        return std::nullopt;
    }
    if (state.stopped) {
        return std::nullopt;
    }
    return ReplyFrame(command.bytes, status, state);
}

} // namespace kelvora
