/*
 * Turns RDS groups 8A, one per Feed() call, into a list of current messages. A single-group
 * message goes straight to Manage(); the groups of a longer one collect in assembly_ until
 * Finish() builds the message and passes it on. Manage() then refreshes, replaces, cancels or
 * stores, and Record() copies a message into the history ring before Remove() takes it off the
 * list. The bool handed back through these methods tells Feed() whether to advance generation_.
 */
#include "decoder.h"

#include "persistence.h"

#include <algorithm>
#include <bit>

namespace kelvora::alertc {
namespace {

// ISO 14819-1 group 8A, block B: T (bit 4) marks tuning information, F (bit 3) a single-group
// message; bits 2..0 are the duration and persistence of a single-group message and the
// continuity index of a multi-group one.
constexpr unsigned kTuningBit = 4;
constexpr unsigned kSingleGroupBit = 3;
constexpr std::uint16_t kLowThreeBits = 0x7;

// Block C of a single-group message and of a first group: bit 15 the diversion advice (single
// group) or the first-group indicator (multi-group), bit 14 the direction, bits 13..11 the
// extent, bits 10..0 the event; block D is the location.
constexpr unsigned kFirstGroupBit = 15;
constexpr unsigned kDirectionBit = 14;
constexpr unsigned kExtentShift = 11;
constexpr std::uint16_t kEventMask = 0x7FF;

// Block C of a subsequent group: bit 14 the second-group indicator, bits 13..12 the group
// sequence identifier, the number of groups of the message that follow this one.
constexpr unsigned kSecondGroupBit = 14;
constexpr unsigned kSequenceShift = 12;
constexpr std::uint16_t kSequenceMask = 0x3;

constexpr bool Bit(std::uint16_t word, unsigned bit) {
    return ((word >> bit) & 1U) != 0;
}

} // namespace

bool Message::SameContent(const Message& other) const {
    // Continuity index and group counts are left out, so a repetition sent under another index is
    // the same content. fieldCount is compared first, which gives std::equal ranges of equal
    // length.
    return SameFirstGroup(other) && diversion == other.diversion && duration == other.duration &&
           multiGroup == other.multiGroup && complete == other.complete &&
           encrypted == other.encrypted && fieldCount == other.fieldCount &&
           std::equal(fields.begin(), fields.begin() + fieldCount, other.fields.begin());
}

bool Message::SameFirstGroup(const Message& other) const {
    return location == other.location && negative == other.negative && extent == other.extent &&
           event == other.event;
}

int Message::ExtentSteps() const {
    // Each matching code adds its steps, so extent 3 with one ExtentPlus8 and one ExtentPlus16
    // gives 27.
    int steps = extent;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (fields[i].label == Label::ControlCode) {
            if (fields[i].value == static_cast<std::uint16_t>(ControlCode::ExtentPlus8)) {
                steps += 8;
            } else if (fields[i].value == static_cast<std::uint16_t>(ControlCode::ExtentPlus16)) {
                steps += 16;
            }
        }
    }
    return steps;
}

bool Message::Has(ControlCode code) const {
    return std::any_of(fields.begin(), fields.begin() + fieldCount, [code](const Field& field) {
        return field.label == Label::ControlCode && field.value == static_cast<std::uint16_t>(code);
    });
}

bool Decoder::Feed(std::uint16_t blockB, std::uint16_t blockC, std::uint16_t blockD, TimePoint at,
                   std::optional<std::chrono::local_seconds> localTime) {
    ++counts_.groups;
    // Old messages go first: a repetition that comes after its message expired is then stored as
    // new, with a fresh firstReceived, and not taken as a refresh.
    bool changed = Expire(at);
    if (Bit(blockB, kTuningBit)) {
        ++counts_.tuningGroups;
    } else if (Bit(blockB, kSingleGroupBit)) {
        changed |= FeedSingle(blockB, blockC, blockD, at, localTime);
    } else {
        const auto ci = static_cast<std::uint8_t>(blockB & kLowThreeBits);
        changed |= Bit(blockC, kFirstGroupBit) ? FeedFirst(ci, blockC, blockD, at, localTime)
                                               : FeedSubsequent(ci, blockC, blockD, at);
    }
    if (changed) {
        ++generation_;
    }
    return changed;
}

bool Decoder::Expire(TimePoint now) {
    bool changed = false;
    // Counts down because Remove() moves the later entries one slot lower; the entries still to be
    // checked keep their indexes.
    for (std::size_t index = count_; index-- > 0;) {
        const StoredMessage& stored = messages_[index];
        if (stored.expiresAt && *stored.expiresAt <= now) {
            // The record bears the moment the persistence ended, not `now`. It must be made before
            // Remove(), which overwrites the slot `stored` refers to.
            Record(Outcome::Expired, stored.message, stored.message, *stored.expiresAt);
            ++counts_.expired;
            Remove(index);
            changed = true;
        }
    }
    return changed;
}

void Decoder::Clear() {
    // The generation goes on from its old value, so a reader that compares Generation() sees the
    // clearing as a change.
    const std::uint64_t generation = generation_ + 1;
    const EventList* events = events_;
    const std::optional<std::uint8_t> ltn = ltn_;
    *this = Decoder{};
    events_ = events;
    ltn_ = ltn;
    generation_ = generation;
}

const ManagementRecord& Decoder::History(std::size_t index) const {
    // historyNext_ is the slot written next. With 3 records it is 3, and (3 + 64 - 3) % 64 = 0 is
    // the oldest; in a full ring the oldest is the slot written next. `index` must be below
    // HistorySize().
    const std::size_t oldest = (historyNext_ + kHistoryCapacity - historyCount_) % kHistoryCapacity;
    return history_[(oldest + index) % kHistoryCapacity];
}

// Block C 0x5065 gives negative direction (bit 14), extent 2 and event 101. Bit 15 is left to the
// caller, as its meaning depends on the kind of group.
Message Decoder::BasicContent(std::uint16_t blockC, std::uint16_t blockD) const {
    Message message;
    message.location = blockD;
    message.negative = Bit(blockC, kDirectionBit);
    message.extent = static_cast<std::uint8_t>((blockC >> kExtentShift) & kLowThreeBits);
    message.event = static_cast<std::uint16_t>(blockC & kEventMask);
    message.encrypted = Encrypted();
    return message;
}

bool Decoder::FeedSingle(std::uint16_t blockB, std::uint16_t blockC, std::uint16_t blockD,
                         TimePoint at, std::optional<std::chrono::local_seconds> localTime) {
    ++counts_.singleGroups;
    // A single-group message ends the one being assembled, which has to reach Manage() first to
    // keep the order of arrival.
    bool changed = Finish();
    Message message = BasicContent(blockC, blockD);
    message.diversion = Bit(blockC, kFirstGroupBit);
    message.duration = static_cast<std::uint8_t>(blockB & kLowThreeBits);
    changed |= Manage(message, at, localTime);
    return changed;
}

bool Decoder::FeedFirst(std::uint8_t ci, std::uint16_t blockC, std::uint16_t blockD, TimePoint at,
                        std::optional<std::chrono::local_seconds> localTime) {
    ++counts_.firstGroups;
    // The same first group again is a repeat only while no subsequent group has been placed; after
    // that it begins the message anew, and the unfinished one is closed below.
    if (assembly_.active && assembly_.continuityIndex == ci && assembly_.firstC == blockC &&
        assembly_.firstD == blockD && assembly_.last == 0) {
        ++counts_.repeatedGroups;
        return false;
    }
    const bool changed = Finish();
    assembly_ = Assembly{};
    assembly_.active = true;
    assembly_.continuityIndex = ci;
    assembly_.firstC = blockC;
    assembly_.firstD = blockD;
    assembly_.received = 1;
    assembly_.at = at;
    assembly_.localTime = localTime;
    return changed;
}

bool Decoder::FeedSubsequent(std::uint8_t ci, std::uint16_t blockC, std::uint16_t blockD,
                             TimePoint at) {
    ++counts_.subsequentGroups;
    // Also reached by a repeat of the group that ended a message, because Finish() has cleared the
    // assembly by then.
    if (!assembly_.active || assembly_.continuityIndex != ci) {
        ++counts_.orphanGroups;
        return false;
    }
    assembly_.at = at;
    const auto following = static_cast<std::uint8_t>((blockC >> kSequenceShift) & kSequenceMask);
    const GroupBlocks blocks = {blockC, blockD};
    if (Bit(blockC, kSecondGroupBit)) {
        // `following` is 0 to 3 and leaves out the first two groups: 3 means 5 groups in all, 0
        // means 2.
        const auto total = static_cast<std::uint8_t>(following + 2);
        if (assembly_.total != 0 && assembly_.total != total) {
            ++counts_.orphanGroups; // a second group of another message with this index
            return false;
        }
        assembly_.total = total;
        // Needs the total set above, from which Place() tells the last group. With a total of 2
        // this call already ends the message.
        bool changed = Place(1, blocks);
        // Groups that came before the second one take their places now.
        const Assembly waiting = assembly_;
        // Place() may call Finish(), which clears assembly_, hence the copy and the test of
        // `active`. The index must rise, because the last group ends the message and lower ones
        // have to be in by then. With 5 groups, index 2 is sequence 2 and index 4 is sequence 0.
        for (std::uint8_t index = 2; index < total && assembly_.active; ++index) {
            const auto sequence = static_cast<std::uint8_t>(total - 1 - index);
            if ((waiting.early & (1U << sequence)) != 0) {
                changed |= Place(index, waiting.earlyGroups[sequence]);
            }
        }
        return changed;
    }
    if (assembly_.total == 0) {
        // Before the second group, which tells how many groups the message has, a group cannot
        // be placed: it waits for it, or ends the message unread when the second group is lost.
        const auto bit = static_cast<std::uint8_t>(1U << following);
        if ((assembly_.early & bit) != 0) {
            ++counts_.repeatedGroups;
        } else {
            ++counts_.outOfOrderGroups;
            assembly_.early |= bit;
            assembly_.earlyGroups[following] = blocks;
        }
        return false;
    }
    // In a message of 4 groups, 1 still following means index 2. The result is signed because 3
    // groups with 3 following gives -1; indexes 0 and 1 belong to groups with indicators of their
    // own.
    const int index = assembly_.total - 1 - following;
    if (index < 2) {
        ++counts_.orphanGroups;
        return false;
    }
    return Place(static_cast<std::uint8_t>(index), blocks);
}

// Returns true only when the group ended the message and Finish() changed the list or history, not
// for a group merely placed. assembly_.total must be known.
bool Decoder::Place(std::uint8_t index, const GroupBlocks& blocks) {
    const auto bit = static_cast<std::uint8_t>(1U << index);
    if ((assembly_.received & bit) != 0) {
        if (assembly_.groups[index] == blocks) {
            ++counts_.repeatedGroups;
        } else {
            ++counts_.orphanGroups;
        }
        return false;
    }
    if (index < assembly_.last) {
        ++counts_.outOfOrderGroups;
    }
    assembly_.groups[index] = blocks;
    assembly_.received |= bit;
    assembly_.last = std::max(assembly_.last, index);
    const auto all = static_cast<std::uint8_t>((1U << assembly_.total) - 1);
    // The last group ends the message even with gaps. Of 5 groups, 0, 1 and 4 give received 0x13,
    // and Finish() counts groups 2 and 3 as lost.
    if (assembly_.received == all || index == assembly_.total - 1) {
        return Finish();
    }
    return false;
}

// Ends the message being assembled and hands it to message management.
bool Decoder::Finish() {
    if (!assembly_.active) {
        return false;
    }
    const Assembly assembly = assembly_;
    assembly_ = Assembly{};
    Message message = BasicContent(assembly.firstC, assembly.firstD);
    message.multiGroup = true;
    message.continuityIndex = assembly.continuityIndex;
    message.groupsExpected = assembly.total;
    // Groups in `early` count only while the total is unknown; once it is known, those that fit
    // have been placed and have their bits in `received`.
    message.groupsReceived =
        static_cast<std::uint8_t>(std::popcount(assembly.received) +
                                  (assembly.total == 0 ? std::popcount(assembly.early) : 0));
    const auto all = static_cast<std::uint8_t>((1U << assembly.total) - 1);
    message.complete = assembly.total != 0 && assembly.received == all;
    // The optional content runs on from group to group: read the groups up to the first gap.
    std::size_t run = 0;
    // received 0b01011, groups 0, 1 and 3, stops at run 1: group 3 stays unread although it
    // arrived.
    while (run + 1 < kMaxGroups && (assembly.received & (1U << (run + 1))) != 0) {
        ++run;
    }
    ReadFreeFormat(std::span<const GroupBlocks>(assembly.groups).subspan(1, run), message);
    if (message.complete) {
        ++counts_.completeMessages;
    } else {
        ++counts_.incompleteMessages;
        // At least one group is lost, even when the message never said how many it had.
        counts_.lostGroups +=
            assembly.total != 0
                ? static_cast<std::uint64_t>(assembly.total - message.groupsReceived)
                : 1;
    }
    return Manage(message, assembly.at, assembly.localTime);
}

bool Decoder::Manage(const Message& message, TimePoint at,
                     std::optional<std::chrono::local_seconds> localTime) {
    // Without an event list no cancellation can be recognised, and such a message is stored like
    // others. Cancel() relies on events_ being set here.
    if (events_ && events_->Properties(message.event).nature == EventNature::Cancellation) {
        return Cancel(message, at);
    }
    bool changed = false;
    bool stored = false;
    // More than one entry can match, for example when an event list set later puts two stored
    // events into one update class. At most one is refreshed; the others leave as replaced.
    for (std::size_t index = count_; index-- > 0;) {
        StoredMessage& current = messages_[index];
        if (!SameSubject(current.message, message)) {
            continue;
        }
        const bool repeated = current.message.SameContent(message) ||
                              (!message.complete && current.message.complete &&
                               current.message.SameFirstGroup(message));
        if (repeated && !stored) {
            current.lastReceived = at;
            ++current.receptions;
            // Uses the stored message, since an incomplete repetition may lack the duration. A
            // refresh leaves `changed` false, so the generation does not move.
            current.expiresAt = ExpiryOf(current.message, events_, at, localTime);
            stored = true;
            continue;
        }
        Record(Outcome::Replaced, current.message, message, at);
        ++counts_.replaced;
        Remove(index);
        changed = true;
    }
    if (!stored) {
        Store(message, at, localTime);
        changed = true;
    }
    return changed;
}

bool Decoder::Cancel(const Message& cancellation, TimePoint at) {
    // Class 0 means the list gives none; the cancellation then removes every message of its
    // location and direction that matches in encryption.
    const std::uint8_t updateClass = events_->Properties(cancellation.event).updateClass;
    bool changed = false;
    for (std::size_t index = count_; index-- > 0;) {
        const Message& stored = messages_[index].message;
        if (stored.location != cancellation.location || stored.negative != cancellation.negative ||
            stored.encrypted != cancellation.encrypted ||
            (updateClass != 0 && events_->Properties(stored.event).updateClass != updateClass)) {
            continue;
        }
        Record(Outcome::Cancelled, stored, cancellation, at);
        ++counts_.cancelled;
        Remove(index);
        changed = true;
    }
    return changed;
}

// ISO 14819-1: one message per location, direction and update class. Without an event list
// that gives the classes, only the same event is known to be the same subject.
bool Decoder::SameSubject(const Message& stored, const Message& arrived) const {
    if (stored.location != arrived.location || stored.negative != arrived.negative ||
        stored.encrypted != arrived.encrypted) {
        return false;
    }
    const std::uint8_t storedClass = events_ ? events_->Properties(stored.event).updateClass : 0;
    const std::uint8_t arrivedClass = events_ ? events_->Properties(arrived.event).updateClass : 0;
    if (storedClass != 0 && arrivedClass != 0) {
        return storedClass == arrivedClass;
    }
    return stored.event == arrived.event;
}

void Decoder::Store(const Message& message, TimePoint at,
                    std::optional<std::chrono::local_seconds> localTime) {
    if (count_ == messages_.size()) {
        // Of entries heard last at the same time, the first in the list is taken.
        const auto oldest = std::min_element(messages_.begin(), messages_.end(),
                                             [](const StoredMessage& a, const StoredMessage& b) {
                                                 return a.lastReceived < b.lastReceived;
                                             });
        Record(Outcome::Dropped, oldest->message, oldest->message, at);
        ++counts_.dropped;
        Remove(static_cast<std::size_t>(oldest - messages_.begin()));
    }
    messages_[count_++] =
        StoredMessage{message, at, at, 1, ExpiryOf(message, events_, at, localTime)};
}

void Decoder::Remove(std::size_t index) {
    // Closes the gap and keeps the order. References into messages_ from this index on mean
    // another entry afterwards.
    std::move(messages_.begin() + static_cast<std::ptrdiff_t>(index + 1),
              messages_.begin() + static_cast<std::ptrdiff_t>(count_),
              messages_.begin() + static_cast<std::ptrdiff_t>(index));
    --count_;
}

void Decoder::Record(Outcome outcome, const Message& old, const Message& by, TimePoint at) {
    // The messages are copied, so a record outlives its list entry. After 64 records the oldest is
    // overwritten.
    history_[historyNext_] = ManagementRecord{outcome, old, by, at};
    historyNext_ = (historyNext_ + 1) % kHistoryCapacity;
    historyCount_ = std::min(historyCount_ + 1, kHistoryCapacity);
}

} // namespace kelvora::alertc
