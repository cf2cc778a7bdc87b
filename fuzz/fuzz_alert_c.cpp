// Feeds arbitrary groups 8A to the ALERT-C decoder: the input's first byte chooses whether an
// event list (update classes, duration types, quantifier types, a cancellation event) is set
// and whether the service is encrypted; then each seven bytes are blocks B, C and D and the
// tenths of a second since the previous group. After each group the stored messages must keep
// the decoder's promises: one per subject, whole counts in range, every message in words.

#include "decoder.h"
#include "message_words.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace kelvora {
namespace {

// Aborting is what makes a failed check visible: the fuzzer treats the abort as a crash and keeps
// the input that led to it.
[[noreturn]] void Fail(const char* condition, int line) {
    std::fprintf(stderr, "fuzz_alert_c.cpp:%d: check failed: %s\n", line, condition);
    std::abort();
}

// An expression rather than a statement, and independent of NDEBUG, unlike assert.
#define CHECK(condition) ((condition) ? void(0) : Fail(#condition, __LINE__))

// Built on the first call and then shared by all inputs, so the pointer handed to a decoder stays
// valid.
const EventList& FuzzEvents() {
    static const EventList events = [] {
        EventList list;
        // Only multiples of 7 get an entry, so groups also meet codes the list does not know. Code
        // 21 gets a text with (Q), class 21, quantifier type 8 and a longer-lasting duration.
        for (std::uint16_t code = 0; code < EventList::kCodes; code += 7) {
            list.Set(code, code % 3 == 0 ? "event with (Q)" : "event");
            EventProperties properties;
            // Codes 280 apart share a class, as 7 and 287 do, while 0 and 280 get class 0.
            properties.updateClass = static_cast<std::uint8_t>(code % 40);
            properties.quantifierType = static_cast<std::uint8_t>(code % 13);
            properties.durationType =
                code % 2 == 0 ? EventDurationType::Dynamic : EventDurationType::LongerLasting;
            properties.urgency = static_cast<EventUrgency>(code % 4);
            properties.directionality = static_cast<EventDirectionality>(code % 3);
            // Every fifth entry cancels: 0, 35, 70 and so on.
            properties.nature =
                code % 35 == 0 ? EventNature::Cancellation : EventNature::Information;
            list.SetProperties(code, properties);
        }
        return list;
    }();
    return events;
}

// Zero stands for no class, which is also the answer without a list.
std::uint8_t UpdateClass(const alertc::Message& message, const EventList* events) {
    return events ? events->Properties(message.event).updateClass : 0;
}

void CheckMessages(const alertc::Decoder& decoder, const EventList* events, alertc::TimePoint now) {
    const auto messages = decoder.Messages();
    CHECK(messages.size() <= alertc::Decoder::kCapacity);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const alertc::Message& m = messages[i].message;
        CHECK(m.groupsReceived >= 1 && m.groupsReceived <= alertc::kMaxGroups);
        CHECK(m.groupsExpected <= alertc::kMaxGroups);
        // A multi-group message may be stored while groups are still missing, but then it must not
        // be marked complete.
        CHECK(!m.complete || !m.multiGroup || m.groupsReceived == m.groupsExpected);
        CHECK(m.fieldCount <= alertc::kMaxFields);
        CHECK(m.event < EventList::kCodes && m.extent < 8);
        CHECK(messages[i].lastReceived <= now &&
              messages[i].firstReceived <= messages[i].lastReceived);
        CHECK(!messages[i].expiresAt || *messages[i].expiresAt > messages[i].lastReceived);
        // A cancellation must never be kept as a message itself.
        CHECK(!events || events->Properties(m.event).nature != EventNature::Cancellation);
        for (std::size_t j = i + 1; j < messages.size(); ++j) {
            const alertc::Message& other = messages[j].message;
            // Two nonzero classes decide by class, so events 7 and 287 are one subject; if either
            // class is 0, only equal event codes match.
            const bool sameClass = UpdateClass(m, events) != 0 && UpdateClass(other, events) != 0
                                       ? UpdateClass(m, events) == UpdateClass(other, events)
                                       : m.event == other.event;
            CHECK(!(m.location == other.location && m.negative == other.negative &&
                    m.encrypted == other.encrypted && sameClass));
        }
    }
    CHECK(decoder.HistorySize() <= alertc::Decoder::kHistoryCapacity);
    const alertc::TmcCounts& counts = decoder.Counts();
    // An inequality, because a message whose first group has arrived may still be waiting for the
    // rest.
    CHECK(counts.completeMessages + counts.incompleteMessages <= counts.firstGroups);
    // Each group must land in exactly one of the four kinds.
    CHECK(counts.tuningGroups + counts.singleGroups + counts.firstGroups +
              counts.subsequentGroups ==
          counts.groups);
}

} // namespace
} // namespace kelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    // The first byte is read unconditionally below.
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> input(data, size);
    // Bits 0 and 1 are independent: 3 gives the list and table number 0, 0 gives no list and
    // number 1.
    const EventList* events = (input[0] & 1) != 0 ? &FuzzEvents() : nullptr;
    alertc::Decoder decoder;
    decoder.SetEventList(events);
    decoder.SetLocationTableNumber((input[0] & 2) != 0 ? 0 : 1);
    alertc::TimePoint now{};
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint16_t>(input[at] << 8 | input[at + 1]);
    };
    // A remainder shorter than seven bytes is ignored: 15 bytes hold two groups, and so do 16.
    for (std::size_t at = 1; at + 7 <= input.size(); at += 7) {
        // Time never runs backwards; a byte of 25 adds 2.5 seconds, and 0 lets two groups share an
        // instant.
        now += std::chrono::milliseconds(100) * input[at + 6];
        // An odd time byte also supplies a local clock, taken from the high byte of block B. It
        // reaches 102000 seconds, past the first midnight, and may jump either way between groups.
        const std::optional<std::chrono::local_seconds> local =
            (input[at + 6] & 1) != 0
                ? std::optional(std::chrono::local_seconds{std::chrono::seconds{input[at] * 400}})
                : std::nullopt;
        decoder.Feed(word(at), word(at + 2), word(at + 4), now, local);
        CheckMessages(decoder, events, now);
    }
    const TmcWording wording{events, nullptr};
    // Runs before Expire can remove messages, and includes incomplete ones.
    for (const alertc::StoredMessage& stored : decoder.Messages()) {
        CHECK(!alertc::DescribeMessage(stored.message, wording).sentence.empty());
    }
    for (std::size_t i = 0; i < decoder.HistorySize(); ++i) {
        CHECK(!alertc::OutcomeWords(decoder.History(i).outcome).empty());
    }
    // Every persistence ends by the midnight after the next: what stays has none known.
    decoder.Expire(now + std::chrono::hours(50));
    // That midnight is at most 48 hours off, so 50 hours must clear every message with a known
    // expiry.
    for (const alertc::StoredMessage& stored : decoder.Messages()) {
        CHECK(!stored.expiresAt);
    }
    return 0;
}
