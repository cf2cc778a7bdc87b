#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kelvora::alertc {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// ISO 14819-1: a message takes at most five RDS groups, a first group and up to four
// subsequent ones, each of which carries 28 bits of optional content (block C bits 11..0 and
// block D).
inline constexpr std::size_t kMaxGroups = 5;
inline constexpr std::size_t kBitsPerSubsequentGroup = 28;
inline constexpr std::size_t kMaxFreeFormBits = (kMaxGroups - 1) * kBitsPerSubsequentGroup;

// ISO 14819-1 labels of the optional message content, with the size of their fields.
enum class Label : std::uint8_t {
    Duration = 0,        // 3 bits
    ControlCode = 1,     // 3 bits
    LengthOfRoute = 2,   // 5 bits
    SpeedLimit = 3,      // 5 bits
    Quantifier5 = 4,     // 5 bits
    Quantifier8 = 5,     // 8 bits
    Supplementary = 6,   // 8 bits
    StartTime = 7,       // 8 bits
    StopTime = 8,        // 8 bits
    AdditionalEvent = 9, // 11 bits
    DiversionRoute = 10, // 16 bits, a location code
    Destination = 11,    // 16 bits, a location code
    Reserved12 = 12,     // 16 bits
    CrossLinkage = 13,   // 16 bits, a location code
    Separator = 14,      // 0 bits
    Reserved15 = 15,     // size not defined: the content ends there
};

// The smallest label with its field takes 4 + 0 bits (separator), but a run of separators says
// nothing; a message keeps the first fields up to this many.
inline constexpr std::size_t kMaxFields = 24;

// ISO 14819-1 control codes (label 1).
enum class ControlCode : std::uint8_t {
    UrgencyUp = 0,
    UrgencyDown = 1,
    DirectionalityChanged = 2,
    DurationTypeChanged = 3,
    SpokenDurationChanged = 4,
    Diversion = 5,
    ExtentPlus8 = 6,
    ExtentPlus16 = 7,
};

struct Field {
    Label label = Label::Duration;
    std::uint16_t value = 0;

    friend bool operator==(const Field&, const Field&) = default;
};

// One ALERT-C message as received: the basic content of its first (or only) group and the
// optional fields of its subsequent groups, in the order sent.
struct Message {
    std::uint16_t location = 0; // primary location; a code of the encrypted table when encrypted
    bool negative = false;      // direction of queue growth: false positive, true negative
    std::uint8_t extent = 0;    // as sent, 0..7; ExtentSteps() adds the control codes
    std::uint16_t event = 0;    // 11 bits
    bool diversion = false;     // diversion advice bit of a single-group message
    // Duration and persistence: block B bits 2..0 of a single-group message, else the last
    // label 0; 0 when none.
    std::uint8_t duration = 0;
    bool multiGroup = false;
    std::uint8_t continuityIndex = 0; // multi-group messages: 1..7
    std::uint8_t groupsExpected = 1;  // multi-group: from the second group; 0 when unknown
    std::uint8_t groupsReceived = 1;
    bool complete = true;         // every group arrived
    bool encrypted = false;       // sent while the service said location table number 0
    bool fieldsTruncated = false; // more than kMaxFields fields arrived
    std::array<Field, kMaxFields> fields{};
    std::uint8_t fieldCount = 0;

    // What the service sent, without the receiving side's count of groups.
    [[nodiscard]] bool SameContent(const Message& other) const;
    // Same location, direction, extent and event: the first group of the same message.
    [[nodiscard]] bool SameFirstGroup(const Message& other) const;
    // The extent with the control codes that add 8 or 16 steps.
    [[nodiscard]] int ExtentSteps() const;
    // Whether a control code of this kind is among the fields.
    [[nodiscard]] bool Has(ControlCode code) const;
    // Diversion advised, by the bit or by control code 5.
    [[nodiscard]] bool DiversionAdvised() const { return diversion || Has(ControlCode::Diversion); }
};

} // namespace kelvora::alertc
