#pragma once

#include "group_rate.h"
#include "rds_charset.h"
#include "rds_group.h"
#include "rds_pty.h"
#include "rds_text.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvora {

// Bits of the mask that RdsStatusModel::Feed() returns: the fields the group changed.
using RdsChangeMask = std::uint32_t;
inline constexpr RdsChangeMask kRdsPiChanged = 1U << 0;
inline constexpr RdsChangeMask kRdsCountsChanged = 1U << 1; // set by every group
inline constexpr RdsChangeMask kRdsPtyChanged = 1U << 2;
inline constexpr RdsChangeMask kRdsFlagsChanged = 1U << 3; // TP, TA or MS
inline constexpr RdsChangeMask kRdsPsChanged = 1U << 4;
inline constexpr RdsChangeMask kRdsRadioTextChanged = 1U << 5;
inline constexpr RdsChangeMask kRdsClockChanged = 1U << 6;
inline constexpr RdsChangeMask kRdsAfChanged = 1U << 7;
inline constexpr RdsChangeMask kRdsOdaChanged = 1U << 8;
inline constexpr RdsChangeMask kRdsTmcChanged = 1U << 9;
// What a station sends: all but the PI code and the counts; a new PI code clears it.
inline constexpr RdsChangeMask kRdsStationFields =
    kRdsPtyChanged | kRdsFlagsChanged | kRdsPsChanged | kRdsRadioTextChanged | kRdsClockChanged |
    kRdsAfChanged | kRdsOdaChanged | kRdsTmcChanged;

// Clock time and date from group 4A (IEC 62106).
struct RdsClockTime {
    std::uint32_t Mjd = 0;              // Modified Julian Day as sent
    std::chrono::sys_seconds Utc{};     // date and time in UTC, to the minute
    std::chrono::minutes LocalOffset{}; // local time = Utc + LocalOffset; a multiple of 30 min

    [[nodiscard]] std::chrono::local_seconds Local() const {
        return std::chrono::local_seconds{Utc.time_since_epoch()} + LocalOffset;
    }

    friend bool operator==(const RdsClockTime&, const RdsClockTime&) = default;
};

// IEC 62106 group 0A, AF method A: at most 25 frequencies follow a count code, so a list holds
// up to 25; frequencies beyond that (from further lists, as method B sends them) are dropped.
inline constexpr std::size_t kRdsAfCapacity = 25;

// One open data application announced in group 3A (IEC 62106).
struct RdsOda {
    std::uint16_t Aid = 0; // application identification, block D
    // The group type that carries it, numbered as GroupTypeIndex(); IEC 62106 uses 0 (0A) for
    // an application without groups of its own and 31 (15B) for a temporary data fault.
    std::uint8_t GroupType = 0;

    friend bool operator==(const RdsOda&, const RdsOda&) = default;
};

inline constexpr std::size_t kRdsOdaCapacity = 8;

// ISO 14819-1: the AIDs of RDS-TMC (ALERT-C).
inline constexpr std::uint16_t kTmcAid = 0xCD46;
inline constexpr std::uint16_t kTmcAidAlternative = 0xCD47;

// ISO 14819-1 TMC system information, variant 0 (group 3A block C).
struct TmcNetworkInfo {
    std::uint8_t Ltn = 0;       // location table number; 0 marks an encrypted service
    bool Afi = false;           // the service is also on the AF list's frequencies
    bool EnhancedMode = false;  // M: 1 = enhanced mode with time windows, 0 = basic mode
    bool International = false; // message geographical scope I, N, R, U
    bool National = false;
    bool Regional = false;
    bool Urban = false;

    friend bool operator==(const TmcNetworkInfo&, const TmcNetworkInfo&) = default;
};

// ISO 14819-1 TMC system information, variant 1 (group 3A block C). The three times apply only
// in enhanced mode.
struct TmcServiceInfo {
    std::uint8_t Sid = 0;             // service identifier
    std::uint8_t GapGroups = 0;       // at least this many groups between two TMC groups
    std::uint8_t ActivitySeconds = 0; // Ta
    std::uint8_t WindowSeconds = 0;   // Tw
    std::uint8_t DelaySeconds = 0;    // Td

    friend bool operator==(const TmcServiceInfo&, const TmcServiceInfo&) = default;
};

struct RdsTmcInfo {
    std::optional<TmcNetworkInfo> Network;
    std::optional<TmcServiceInfo> Service;
};

// What the tuner hears on RDS, fed one group at a time on one thread. Every field stays
// unknown until a group carries it, and a group sets only what it carries. The model holds
// fixed arrays only and never allocates; any block values are safe.
//
// A group whose PI code differs from the one before comes from another station (the tuner was
// retuned): what the station sends is cleared before the group is applied, while the counts
// and rates of the groups go on. Clear() starts over completely.
//
// A view repaints when Feed() returns a mask with the bits of what it shows, or, polling, when
// Generation() differs from the value it last drew; the rates change with time alone.
class RdsStatusModel {
public:
    // Applies one group received at `at`; returns the fields it changed. Every group changes
    // the counts.
    RdsChangeMask Feed(const RdsGroup& group, RdsClock::time_point at);
    void Clear();

    // Grows with every Feed() that changed more than the counts, and with Clear().
    [[nodiscard]] std::uint64_t Generation() const { return generation_; }

    // Block A of the last group.
    [[nodiscard]] std::optional<std::uint16_t> Pi() const { return pi_; }

    // Groups of one type and version (index as GroupTypeIndex(), named by GroupTypeName());
    // 0 for an index above 31.
    [[nodiscard]] std::uint32_t GroupCount(std::uint8_t typeIndex) const;
    [[nodiscard]] std::uint64_t TotalGroups() const { return total_; }
    // Groups per second over the last five seconds, see GroupRate; zero five seconds after the
    // last group.
    [[nodiscard]] double GroupsPerSecond(RdsClock::time_point now) const {
        return rate_.PerSecond(now);
    }
    [[nodiscard]] double GroupsPerSecond(std::uint8_t typeIndex, RdsClock::time_point now) const {
        return rate_.PerSecond(typeIndex, now);
    }

    // Programme type, block B bits 9..5 of every group; PtyName() names it.
    [[nodiscard]] std::optional<std::uint8_t> Pty() const { return station_.Pty; }
    // Traffic programme, block B bit 10 of every group.
    [[nodiscard]] std::optional<bool> Tp() const { return station_.Tp; }
    // Traffic announcement and music (true) or speech (false), from groups 0A, 0B and 15B.
    [[nodiscard]] std::optional<bool> Ta() const { return station_.Ta; }
    [[nodiscard]] std::optional<bool> Music() const { return station_.Music; }

    // Groups 0A and 0B; RdsBytesToUtf8() turns Ps().Name() into text.
    [[nodiscard]] const PsName& Ps() const { return station_.Ps; }
    // Groups 2A and 2B; RdsBytesToUtf8() turns Text().Text() into text.
    [[nodiscard]] const RadioText& Text() const { return station_.Text; }
    // Group 4A.
    [[nodiscard]] const std::optional<RdsClockTime>& ClockTime() const { return station_.Clock; }

    // Alternative frequencies from group 0A in 100 kHz units (876 = 87.6 MHz), each once, in
    // arrival order. LF/MF frequencies are left out.
    [[nodiscard]] std::span<const std::uint16_t> AfList() const {
        return {station_.Af.data(), station_.AfCount};
    }
    // Number of frequencies the last AF count code announced (0..25).
    [[nodiscard]] std::optional<std::uint8_t> AfAnnounced() const { return station_.AfAnnounced; }

    // Applications announced in group 3A, one per AID, in the order they first arrived; at
    // most kRdsOdaCapacity.
    [[nodiscard]] std::span<const RdsOda> OdaList() const {
        return {station_.Oda.data(), station_.OdaCount};
    }
    // The TMC system information of a group 3A announcing TMC.
    [[nodiscard]] const RdsTmcInfo& Tmc() const { return station_.Tmc; }

private:
    RdsChangeMask StorePi(std::uint16_t pi);
    RdsChangeMask StoreBlockBCommon(std::uint16_t blockB);
    RdsChangeMask StoreTrafficAndMusic(std::uint16_t blockB);
    RdsChangeMask DecodeBasicTuning(const RdsGroup& group);
    RdsChangeMask DecodeAfCodes(std::uint16_t blockC);
    bool AddAf(std::uint16_t frequency);
    RdsChangeMask DecodeRadioText(const RdsGroup& group);
    RdsChangeMask DecodeOdaAnnouncement(const RdsGroup& group);
    bool StoreOda(const RdsOda& oda);
    RdsChangeMask DecodeTmcSystemInfo(std::uint16_t blockC);
    RdsChangeMask DecodeClockTime(const RdsGroup& group);

    std::uint64_t generation_ = 0;
    std::optional<std::uint16_t> pi_;
    std::array<std::uint32_t, kRdsGroupTypes> counts_{};
    std::uint64_t total_ = 0;
    GroupRate rate_;

    // What the station sends; cleared for a new PI code.
    struct Station {
        std::optional<std::uint8_t> Pty;
        std::optional<bool> Tp;
        std::optional<bool> Ta;
        std::optional<bool> Music;
        PsName Ps;
        RadioText Text;
        std::optional<RdsClockTime> Clock;
        std::array<std::uint16_t, kRdsAfCapacity> Af{};
        std::size_t AfCount = 0;
        std::optional<std::uint8_t> AfAnnounced;
        std::array<RdsOda, kRdsOdaCapacity> Oda{};
        std::size_t OdaCount = 0;
        RdsTmcInfo Tmc;
    };
    Station station_;
};

} // namespace kelvora
