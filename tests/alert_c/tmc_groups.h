#pragma once

#include "decoder.h"

#include "event_list.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One group 8A as blocks B, C and D in hexadecimal: "BBBB CCCC DDDD".
struct TmcGroup {
    std::uint16_t b = 0;
    std::uint16_t c = 0;
    std::uint16_t d = 0;
};

inline TmcGroup TmcGroupFromHex(const QString& hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.size() != 6) {
        qFatal("not blocks B, C and D: %s", qPrintable(hex));
    }
    const auto word = [&bytes](int high) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[high]) << 8 |
                                          static_cast<std::uint8_t>(bytes[high + 1]));
    };
    return {word(0), word(2), word(4)};
}

// ISO 14819-1 group 8A, block B: group type 8, version A, TP set, PTY 0; then T, F and the
// duration or continuity index in bits 4..0.
inline constexpr std::uint16_t kBlockB8A = 0x8400;

// A multi-group message built from its parts as ISO 14819-1 lays them out: the first group
// (F = 0, C bit 15 set, direction, extent, event; D the location), then the optional fields
// packed label by label into 28 bits per subsequent group (C bits 11..0 and D), the second
// group with SG set and the group sequence identifier counting down to 0 in the last.
inline std::vector<TmcGroup> MultiGroup(std::uint8_t ci, std::uint16_t location, bool negative,
                                        std::uint8_t extent, std::uint16_t event,
                                        const std::vector<std::pair<int, int>>& fields) {
    static constexpr std::array<int, 16> kSizes = {3, 3,  5,  5,  5,  8,  8, 8,
                                                   8, 11, 16, 16, 16, 16, 0, 0};
    std::vector<bool> bits;
    for (const auto& [label, value] : fields) {
        for (int bit = 3; bit >= 0; --bit) {
            bits.push_back(((label >> bit) & 1) != 0);
        }
        for (int bit = kSizes[static_cast<std::size_t>(label)] - 1; bit >= 0; --bit) {
            bits.push_back(((value >> bit) & 1) != 0);
        }
    }
    const std::size_t subsequent = std::max<std::size_t>(1, (bits.size() + 27) / 28);
    bits.resize(subsequent * 28, false);
    const auto b = static_cast<std::uint16_t>(kBlockB8A | ci);
    std::vector<TmcGroup> groups;
    groups.push_back({b,
                      static_cast<std::uint16_t>(0x8000 | (negative ? 0x4000 : 0) |
                                                 (extent & 7) << 11 | (event & 0x7FF)),
                      location});
    for (std::size_t g = 0; g < subsequent; ++g) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 28; ++i) {
            word = word << 1 | (bits[g * 28 + i] ? 1U : 0U);
        }
        const auto following = static_cast<std::uint16_t>(subsequent - 1 - g);
        const auto c =
            static_cast<std::uint16_t>((g == 0 ? 0x4000 : 0) | following << 12 | (word >> 16));
        groups.push_back({b, c, static_cast<std::uint16_t>(word & 0xFFFF)});
    }
    return groups;
}

// A single-group message: F set, the duration and persistence code in block B.
inline TmcGroup SingleGroup(std::uint16_t location, bool negative, std::uint8_t extent,
                            std::uint16_t event, std::uint8_t duration, bool diversion = false) {
    return {static_cast<std::uint16_t>(kBlockB8A | 0x08 | (duration & 7)),
            static_cast<std::uint16_t>((diversion ? 0x8000 : 0) | (negative ? 0x4000 : 0) |
                                       (extent & 7) << 11 | (event & 0x7FF)),
            location};
}

inline constexpr std::chrono::milliseconds kGroupInterval{88};

// Feeds the groups one after another, kGroupInterval apart from `start`; returns the time of
// the last.
inline kelvora::alertc::TimePoint Feed(kelvora::alertc::Decoder& decoder,
                                       const std::vector<TmcGroup>& groups,
                                       kelvora::alertc::TimePoint start = {}) {
    kelvora::alertc::TimePoint at = start;
    for (const TmcGroup& group : groups) {
        decoder.Feed(group.b, group.c, group.d, at);
        at += kGroupInterval;
    }
    return at - kGroupInterval;
}

// The sample event list, and two events that a message needs for its quantifier and its
// cancellation, with properties in the ISO 14819-2 manner: 2, queuing traffic with a speed
// quantifier (type 4) of update class 1, and 2047, a cancellation event without a class.
class SampleEvents {
public:
    SampleEvents() {
        kelvora::LoadNotes notes;
        events_ = kelvora::EventList::Load(KELVORA_SAMPLE_DIR "/events.txt", notes);
        if (!events_) {
            qFatal("%s", notes.error.c_str());
        }
        kelvora::EventProperties queuing = events_->Properties(108);
        queuing.quantifierType = 4;
        events_->Set(2, "queuing traffic (with average speeds (Q))");
        events_->SetProperties(2, queuing);
        kelvora::EventProperties cancellation;
        cancellation.nature = kelvora::EventNature::Cancellation;
        events_->Set(2047, "message cancelled");
        events_->SetProperties(2047, cancellation);
    }
    [[nodiscard]] const kelvora::EventList* Get() const { return &*events_; }

private:
    std::optional<kelvora::EventList> events_;
};
