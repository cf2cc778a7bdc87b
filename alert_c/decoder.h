#pragma once

#include "free_format.h"
#include "message.h"

#include "event_list.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvora::alertc {

// A message the decoder holds, with when it arrived and when it expires.
struct StoredMessage {
    Message message;
    TimePoint firstReceived{}; // since this content was stored
    TimePoint lastReceived{};
    std::uint32_t receptions = 1;
    std::optional<TimePoint> expiresAt; // unknown: see ExpiryOf()
};

// What message management did to a stored message.
enum class Outcome : std::uint8_t {
    Replaced,  // a new message of its location, direction and update class came
    Cancelled, // a cancellation event for its location and direction came
    Expired,   // it was not repeated within its persistence
    Dropped,   // the list was full and it was the one heard longest ago
};

struct ManagementRecord {
    Outcome outcome = Outcome::Replaced;
    Message old;
    Message by; // the new message or the cancellation; as `old` for Expired and Dropped
    TimePoint at{};
};

// Groups 8A and what became of them, since the start or Clear().
struct TmcCounts {
    std::uint64_t groups = 0;
    std::uint64_t tuningGroups = 0; // tuning information (block B bit 4)
    std::uint64_t singleGroups = 0;
    std::uint64_t firstGroups = 0; // of multi-group messages
    std::uint64_t subsequentGroups = 0;
    std::uint64_t repeatedGroups = 0;   // a group that arrived again at once, taken once
    std::uint64_t outOfOrderGroups = 0; // a subsequent group after a later one of its message
    std::uint64_t orphanGroups = 0;     // a subsequent group without its message's first group
    std::uint64_t lostGroups = 0;       // groups of multi-group messages that never came
    std::uint64_t completeMessages = 0; // multi-group messages with all their groups
    std::uint64_t incompleteMessages = 0;
    std::uint64_t replaced = 0;
    std::uint64_t cancelled = 0;
    std::uint64_t expired = 0;
    std::uint64_t dropped = 0;
};

// Decodes the RDS-TMC groups 8A of one service as ISO 14819-1 (ALERT-C) defines them, and keeps
// the current messages as its message management does:
// - a multi-group message is assembled from its first group and the subsequent groups with the
//   same continuity index, placed by their second-group indicator and group sequence
//   identifier. A group that arrives twice is taken once; a subsequent group that comes
//   after a later one of its message still takes its place. The message ends once all its
//   groups or its last group arrived, or when the next message begins; a message some of whose
//   groups never came is kept as incomplete, with the optional content of the groups up to the
//   first missing one (the fields run across group boundaries, so nothing after a gap can be read);
// - a message replaces the stored one of the same location, direction and update class (the
//   event list's; without one, the same event), and refreshes it when it is the same message;
//   an incomplete repetition of a stored message refreshes it and keeps what it had;
// - a message whose event the list marks as a cancellation removes the stored messages of its
//   location and direction (of its update class, when the list gives one) and is not stored;
// - a message not received again within its persistence expires (Expire()).
// Fixed arrays only: nothing is allocated per group; any block values are safe.
class Decoder {
public:
    static constexpr std::size_t kCapacity = 256;
    static constexpr std::size_t kHistoryCapacity = 64;

    // The list that gives update classes, duration types and cancellations; may be null.
    void SetEventList(const EventList* events) { events_ = events; }
    // The location table number the service announces (group 3A); ISO 14819-1 number 0 marks
    // an encrypted service, whose location codes need its key.
    void SetLocationTableNumber(std::optional<std::uint8_t> ltn) { ltn_ = ltn; }
    [[nodiscard]] bool Encrypted() const { return ltn_ == 0; }

    // Applies one group 8A given by its blocks B, C and D, received at `at`; localTime is the
    // station's local time then, when known (for persistences until midnight). True when the
    // stored messages or the history changed.
    bool Feed(std::uint16_t blockB, std::uint16_t blockC, std::uint16_t blockD, TimePoint at,
              std::optional<std::chrono::local_seconds> localTime = std::nullopt);
    // Removes the messages whose persistence ended by `now`; true when some did.
    bool Expire(TimePoint now);
    void Clear();

    [[nodiscard]] std::span<const StoredMessage> Messages() const {
        return {messages_.data(), count_};
    }
    // The last kHistoryCapacity management records, index 0 the oldest.
    [[nodiscard]] std::size_t HistorySize() const { return historyCount_; }
    [[nodiscard]] const ManagementRecord& History(std::size_t index) const;
    [[nodiscard]] const TmcCounts& Counts() const { return counts_; }
    // Grows with every change of the messages or the history.
    [[nodiscard]] std::uint64_t Generation() const { return generation_; }

private:
    struct Assembly {
        bool active = false;
        std::uint8_t continuityIndex = 0;
        std::uint16_t firstC = 0;
        std::uint16_t firstD = 0;
        std::array<GroupBlocks, kMaxGroups> groups{}; // index 0 unused: the first group
        std::uint8_t received = 0;                    // bit n: group n of the message
        std::uint8_t total = 0;                       // from the second group; 0 unknown
        std::uint8_t last = 0;                        // the latest group placed
        // Subsequent groups that came before the second group, by their group sequence
        // identifier.
        std::array<GroupBlocks, 4> earlyGroups{};
        std::uint8_t early = 0;
        TimePoint at{};
        std::optional<std::chrono::local_seconds> localTime;
    };

    bool FeedSingle(std::uint16_t blockB, std::uint16_t blockC, std::uint16_t blockD, TimePoint at,
                    std::optional<std::chrono::local_seconds> localTime);
    bool FeedFirst(std::uint8_t ci, std::uint16_t blockC, std::uint16_t blockD, TimePoint at,
                   std::optional<std::chrono::local_seconds> localTime);
    bool FeedSubsequent(std::uint8_t ci, std::uint16_t blockC, std::uint16_t blockD, TimePoint at);
    bool Place(std::uint8_t index, const GroupBlocks& blocks);
    bool Finish();
    [[nodiscard]] Message BasicContent(std::uint16_t blockC, std::uint16_t blockD) const;
    bool Manage(const Message& message, TimePoint at,
                std::optional<std::chrono::local_seconds> localTime);
    bool Cancel(const Message& cancellation, TimePoint at);
    [[nodiscard]] bool SameSubject(const Message& stored, const Message& arrived) const;
    void Store(const Message& message, TimePoint at,
               std::optional<std::chrono::local_seconds> localTime);
    void Remove(std::size_t index);
    void Record(Outcome outcome, const Message& old, const Message& by, TimePoint at);

    const EventList* events_ = nullptr;
    std::optional<std::uint8_t> ltn_;
    Assembly assembly_;
    std::array<StoredMessage, kCapacity> messages_{};
    std::size_t count_ = 0;
    std::array<ManagementRecord, kHistoryCapacity> history_{};
    std::size_t historyNext_ = 0;
    std::size_t historyCount_ = 0;
    TmcCounts counts_;
    std::uint64_t generation_ = 0;
};

} // namespace kelvora::alertc
