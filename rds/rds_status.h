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

namespace kelvora::rds {

// What a call to the model changed, so that a view repaints only what shows it.
enum class Change : std::uint8_t {
    Counts,    // group counts and rates; every group changes them
    Pi,        // the station's PI code
    Pty,       // programme type
    Flags,     // TP, TA or music/speech
    Ps,        // programme service name, or a segment pending in it
    RadioText, // RadioText, its A/B flag or its version
    ClockTime, // clock time and date
    Af,        // alternative frequencies
    Oda,       // open data applications
    Tmc,       // TMC system information
};

class Changes {
public:
    void Add(Change change) { bits_ |= Bit(change); }
    [[nodiscard]] bool Has(Change change) const { return (bits_ & Bit(change)) != 0; }
    [[nodiscard]] bool Any() const { return bits_ != 0; }
    Changes& operator|=(Changes other) {
        bits_ |= other.bits_;
        return *this;
    }
    friend bool operator==(Changes, Changes) = default;

private:
    static constexpr std::uint16_t Bit(Change change) {
        return static_cast<std::uint16_t>(1U << static_cast<unsigned>(change));
    }
    std::uint16_t bits_ = 0;
};

// Clock time and date from group 4A (IEC 62106).
struct ClockTime {
    std::uint32_t mjd = 0;              // Modified Julian Day as sent
    std::chrono::sys_seconds utc{};     // date and time in UTC, to the minute
    std::chrono::minutes localOffset{}; // local time = utc + localOffset; a multiple of 30 min

    [[nodiscard]] std::chrono::local_seconds Local() const {
        return std::chrono::local_seconds{utc.time_since_epoch()} + localOffset;
    }

    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// IEC 62106 group 0A, AF method A: at most 25 frequencies follow a count code, so a list holds
// up to 25; frequencies beyond that (from further lists, as method B sends them) are dropped.
inline constexpr std::size_t kAfCapacity = 25;

// One open data application announced in group 3A (IEC 62106).
struct Oda {
    std::uint16_t aid = 0; // application identification, block D
    // The group type that carries it, numbered as GroupTypeIndex(); IEC 62106 uses 0 (0A) for
    // an application without groups of its own and 31 (15B) for a temporary data fault.
    std::uint8_t groupType = 0;

    friend bool operator==(const Oda&, const Oda&) = default;
};

inline constexpr std::size_t kOdaCapacity = 8;

// ISO 14819-1: the AIDs of RDS-TMC (ALERT-C).
inline constexpr std::uint16_t kTmcAid = 0xCD46;
inline constexpr std::uint16_t kTmcAidAlternative = 0xCD47;

// ISO 14819-1 TMC system information, variant 0 (group 3A block C).
struct TmcNetworkInfo {
    std::uint8_t ltn = 0;       // location table number; 0 marks an encrypted service
    bool afi = false;           // the service is also on the AF list's frequencies
    bool enhancedMode = false;  // M: 1 = enhanced mode with time windows, 0 = basic mode
    bool international = false; // message geographical scope I, N, R, U
    bool national = false;
    bool regional = false;
    bool urban = false;

    friend bool operator==(const TmcNetworkInfo&, const TmcNetworkInfo&) = default;
};

// ISO 14819-1 TMC system information, variant 1 (group 3A block C). The three times apply only
// in enhanced mode.
struct TmcServiceInfo {
    std::uint8_t sid = 0;             // service identifier
    std::uint8_t gapGroups = 0;       // at least this many groups between two TMC groups
    std::uint8_t activitySeconds = 0; // Ta
    std::uint8_t windowSeconds = 0;   // Tw
    std::uint8_t delaySeconds = 0;    // Td

    friend bool operator==(const TmcServiceInfo&, const TmcServiceInfo&) = default;
};

struct TmcInfo {
    std::optional<TmcNetworkInfo> network;
    std::optional<TmcServiceInfo> service;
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
class Model {
public:
    // Applies one group received at `at`; returns the fields it changed. Every group changes
    // the counts.
    Changes Feed(const Group& group, TimePoint at);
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
    [[nodiscard]] double GroupsPerSecond(TimePoint now) const { return rate_.PerSecond(now); }
    [[nodiscard]] double GroupsPerSecond(std::uint8_t typeIndex, TimePoint now) const {
        return rate_.PerSecond(typeIndex, now);
    }

    // Programme type, block B bits 9..5 of every group; PtyName() names it.
    [[nodiscard]] std::optional<std::uint8_t> Pty() const { return station_.pty; }
    // Traffic programme, block B bit 10 of every group.
    [[nodiscard]] std::optional<bool> Tp() const { return station_.tp; }
    // Traffic announcement and music (true) or speech (false), from groups 0A, 0B and 15B.
    [[nodiscard]] std::optional<bool> Ta() const { return station_.ta; }
    [[nodiscard]] std::optional<bool> Music() const { return station_.music; }

    // Groups 0A and 0B; BytesToUtf8() turns Ps().Name() into text.
    [[nodiscard]] const PsName& Ps() const { return station_.ps; }
    // Groups 2A and 2B; BytesToUtf8() turns Text().Text() into text.
    [[nodiscard]] const RadioText& Text() const { return station_.text; }
    // Group 4A.
    [[nodiscard]] const std::optional<rds::ClockTime>& ClockTime() const { return station_.clock; }

    // Alternative frequencies from group 0A in 100 kHz units (876 = 87.6 MHz), each once, in
    // arrival order. LF/MF frequencies are left out.
    [[nodiscard]] std::span<const std::uint16_t> AfList() const {
        return {station_.af.data(), station_.afCount};
    }
    // Number of frequencies the last AF count code announced (0..25).
    [[nodiscard]] std::optional<std::uint8_t> AfAnnounced() const { return station_.afAnnounced; }

    // Applications announced in group 3A, one per AID, in the order they first arrived; at
    // most kOdaCapacity.
    [[nodiscard]] std::span<const rds::Oda> OdaList() const {
        return {station_.oda.data(), station_.odaCount};
    }
    // The TMC system information of a group 3A announcing TMC.
    [[nodiscard]] const TmcInfo& Tmc() const { return station_.tmc; }

private:
    Changes StorePi(std::uint16_t pi);
    Changes StoreBlockBCommon(std::uint16_t blockB);
    Changes StoreTrafficAndMusic(std::uint16_t blockB);
    Changes DecodeBasicTuning(const Group& group);
    Changes DecodeAfCodes(std::uint16_t blockC);
    bool AddAf(std::uint16_t frequency);
    Changes DecodeRadioText(const Group& group);
    Changes DecodeOdaAnnouncement(const Group& group);
    bool StoreOda(const rds::Oda& oda);
    Changes DecodeTmcSystemInfo(std::uint16_t blockC);
    Changes DecodeClockTime(const Group& group);

    std::uint64_t generation_ = 0;
    std::optional<std::uint16_t> pi_;
    std::array<std::uint32_t, kGroupTypes> counts_{};
    std::uint64_t total_ = 0;
    GroupRate rate_;

    // What the station sends; cleared for a new PI code.
    struct Station {
        std::optional<std::uint8_t> pty;
        std::optional<bool> tp;
        std::optional<bool> ta;
        std::optional<bool> music;
        PsName ps;
        RadioText text;
        std::optional<rds::ClockTime> clock;
        std::array<std::uint16_t, kAfCapacity> af{};
        std::size_t afCount = 0;
        std::optional<std::uint8_t> afAnnounced;
        std::array<rds::Oda, kOdaCapacity> oda{};
        std::size_t odaCount = 0;
        TmcInfo tmc;
    };
    Station station_;
};

} // namespace kelvora::rds
