#pragma once

#include "af_list.h"
#include "eon.h"
#include "group_rate.h"
#include "programme_item.h"
#include "rds_charset.h"
#include "rds_group.h"
#include "rds_pty.h"
#include "rds_text.h"
#include "rt_plus.h"

#include "change_set.h"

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
    Reception, // the station began to be received, or was lost
    Pi,        // the station's PI code
    Pty,       // programme type
    Flags,     // TP, TA or music/speech
    Ps,        // programme service name, or a segment pending in it
    RadioText, // RadioText, its A/B flag or its version
    ClockTime, // clock time and date
    Af,        // alternative frequencies
    Oda,       // open data applications
    Tmc,       // TMC system information
    Ecc,       // extended country code
    Language,  // language code
    Pin,       // programme item number
    Ptyn,      // programme type name
    LongPs,    // long PS
    RtPlus,    // RadioText Plus flags and tags
    Eon,       // other networks
    Di,        // decoder identification, or a version of group 0 or 2 not sent before
};

using Changes = ChangeSet<Change>;

// The figures a station sends; the model knows of each when a group last reported it.
enum class Figure : std::uint8_t {
    Pi,        // every group
    Pty,       // every group
    Flags,     // TP in every group; TA and music/speech in 0A, 0B and 15B
    Ps,        // 0A, 0B
    RadioText, // 2A, 2B
    ClockTime, // 4A with a plausible date and time
    Af,        // 0A carrying an AF count or frequency
    Oda,       // 3A
    Tmc,       // 3A announcing TMC with system information
    Ecc,       // 1A variant 0
    Language,  // 1A variant 3
    Pin,       // 1A and 1B with a plausible PIN
    Ptyn,      // 10A
    LongPs,    // 15A
    RtPlus,    // the group type that 3A announced for RadioText Plus
    Eon,       // 14A, 14B
    Di,        // 0A, 0B
};
inline constexpr std::size_t kFigureCount = 17;

// Whether the station is heard now.
enum class Reception : std::uint8_t {
    None,      // no PI code confirmed since the start or Clear()
    Receiving, // groups of the confirmed PI code arrive
    Lost,      // none for kStationLostAfter, or the tuner was changed; values are the last heard
};

// A station sends about 11.4 groups a second (IEC 62106: 1187.5 bit/s, 104 bits a group), so
// three seconds without a group of its PI code are some 34 groups in a row: no fade of a
// received station loses that many, while a tuner that was switched off or retuned shows it
// before the five-second group rate has run down.
inline constexpr std::chrono::seconds kStationLostAfter{3};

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

// IEC 62106 decoder identification, one bit per segment address of groups 0A and 0B.
struct DecoderIdentification {
    bool stereo = false;         // d0, address 3
    bool artificialHead = false; // d1, address 2
    bool compressed = false;     // d2, address 1
    bool dynamicPty = false;     // d3, address 0

    friend bool operator==(const DecoderIdentification&, const DecoderIdentification&) = default;
};

// What the tuner hears on RDS, fed one group at a time on one thread. Every field stays
// unknown until a group carries it, and a group sets only what it carries. The model holds
// fixed arrays only and never allocates; any block values are safe.
//
// The tuner passes on groups without block-error flags, so a miscorrected block A may name
// another station. A PI code is taken once two groups in a row carried it, the first one too
// (as RDS decoders confirm it); the first of the two is kept and applied with the second, so
// nothing of the station is lost. A single group of another PI code changes the counts only.
// A confirmed PI code other than the station's is another station: what the old one sent is
// cleared. Group counts and rates take every group.
//
// The station is lost when none of its groups came for kStationLostAfter (Tick() or the next
// group notices it, StationReception() knows it at any time) and at once when TunerChanged()
// says that the tuner was retuned or switched. A lost station keeps its values to show, but
// they are not current; once a PI code is confirmed again, the same PI code continues the
// station and each figure is current again when a group reported it, and another PI code
// clears it.
//
// A view repaints when Feed(), Tick() or TunerChanged() return changes beyond the counts, or,
// polling, when Generation() differs from the value it last drew; the rates change with time
// alone.
class Model {
public:
    // Applies one group received at `at`; returns what it changed. Every group changes the
    // counts.
    Changes Feed(const Group& group, TimePoint at);
    // Marks the station lost when its groups stopped kStationLostAfter ago.
    Changes Tick(TimePoint now);
    // A command retuned the tuner or switched it on or off at `now`: the station is lost until
    // a PI code is confirmed by groups that arrive from then on.
    Changes TunerChanged(TimePoint now);
    void Clear();

    // Grows with every call that changed more than the counts, and with Clear().
    [[nodiscard]] std::uint64_t Generation() const { return generation_; }

    [[nodiscard]] Reception StationReception(TimePoint now) const;
    // When the station was lost, while it is: at a tuner change after its last group, or
    // kStationLostAfter after that group, whichever came first; unknown while it is received
    // or none was.
    [[nodiscard]] std::optional<TimePoint> LostAt(TimePoint now) const;
    // When a group of the station last reported the figure; unknown while none has.
    [[nodiscard]] std::optional<TimePoint> ReportedAt(Figure figure) const {
        return reportedAt_[static_cast<std::size_t>(figure)];
    }
    // The station is received at `now` and has reported the figure since it was confirmed.
    [[nodiscard]] bool IsCurrent(Figure figure, TimePoint now) const;

    // The station's PI code, confirmed by two groups in a row.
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
        return station_.af.Frequencies();
    }
    // Number of frequencies the last AF count code announced (0..25).
    [[nodiscard]] std::optional<std::uint8_t> AfAnnounced() const {
        return station_.af.Announced();
    }

    // Applications announced in group 3A, one per AID, in the order they first arrived; at
    // most kOdaCapacity.
    [[nodiscard]] std::span<const rds::Oda> OdaList() const {
        return {station_.oda.data(), station_.odaCount};
    }
    // The TMC system information of a group 3A announcing TMC.
    [[nodiscard]] const TmcInfo& Tmc() const { return station_.tmc; }

    // Extended country code, group 1A variant 0; CountryName() names it with the PI code.
    [[nodiscard]] std::optional<std::uint8_t> Ecc() const { return station_.ecc; }
    // Language code, group 1A variant 3; LanguageName() names it.
    [[nodiscard]] std::optional<std::uint16_t> Language() const { return station_.language; }
    // Programme item number, block D of groups 1A and 1B.
    [[nodiscard]] const std::optional<ProgrammeItemNumber>& Pin() const { return station_.pin; }
    // Group 10A; BytesToUtf8() turns Ptyn().Name() into text.
    [[nodiscard]] const ProgrammeTypeName& Ptyn() const { return station_.ptyn; }
    // Group 15A; Utf8Text() turns LongPs().Bytes() into text.
    [[nodiscard]] const LongPsName& LongPs() const { return station_.longPs; }
    // RadioText Plus, from the group type that group 3A announced for AID 4BD7.
    [[nodiscard]] const rds::RtPlus& RtPlus() const { return station_.rtPlus; }
    // The running item's part of the RadioText that RT+ tags with the content type
    // (kRtPlusTitle, kRtPlusArtist), once its characters have arrived; see RtPlus::ItemText.
    [[nodiscard]] std::optional<std::span<const std::uint8_t>>
    RtPlusItem(std::uint8_t contentType) const {
        return station_.rtPlus.ItemText(contentType, station_.text);
    }
    // Other networks from groups 14A and 14B, at most kEonCapacity.
    [[nodiscard]] std::span<const OtherNetwork> OtherNetworks() const {
        return station_.eon.Networks();
    }
    // Decoder identification from groups 0A and 0B, known once all four segment addresses have
    // brought their bit.
    [[nodiscard]] std::optional<DecoderIdentification> Di() const;
    // The versions of groups 0 and 2 the station sent since it was confirmed, a bit per type
    // index (GroupTypeIndex()): bit 0 for 0A, 1 for 0B (a station without AF), 4 for 2A and 5
    // for 2B (RadioText of 32 characters).
    [[nodiscard]] std::uint32_t VersionsSent() const { return station_.versions; }

private:
    struct Arrival {
        Group group;
        TimePoint at;
    };

    Changes MarkLostIfSilent(TimePoint now);
    Changes Follow(const Group& group, TimePoint at);
    Changes Confirm(std::uint16_t pi, TimePoint since);
    Changes Apply(const Group& group, TimePoint at);
    void Report(Figure figure, TimePoint at);
    Changes StoreBlockBCommon(std::uint16_t blockB);
    Changes StoreTrafficAndMusic(std::uint16_t blockB);
    Changes DecodeBasicTuning(const Group& group, TimePoint at);
    Changes DecodeAfCodes(std::uint16_t blockC, TimePoint at);
    Changes DecodeDi(std::uint16_t blockB, TimePoint at);
    Changes NoteVersion(std::uint16_t blockB);
    Changes DecodeSlowLabelling(const Group& group, TimePoint at);
    Changes DecodePin(std::uint16_t blockD, TimePoint at);
    Changes DecodeRadioText(const Group& group);
    Changes DecodePtyn(const Group& group, TimePoint at);
    Changes DecodeLongPs(const Group& group, TimePoint at);
    Changes DecodeEon(const Group& group, TimePoint at);
    // RadioText Plus, when the group's type is the one announced for it.
    Changes DecodeRtPlus(const Group& group, TimePoint at);
    Changes DecodeOdaAnnouncement(const Group& group, TimePoint at);
    bool StoreOda(const rds::Oda& oda);
    Changes DecodeTmcSystemInfo(std::uint16_t blockC, TimePoint at);
    Changes DecodeClockTime(const Group& group, TimePoint at);

    std::uint64_t generation_ = 0;
    std::optional<std::uint16_t> pi_;
    bool receiving_ = false;             // pi_ is confirmed and the station was not lost since
    TimePoint receivingSince_{};         // arrival of the first group of the confirmation
    std::optional<TimePoint> tunedAt_;   // groups before the last TunerChanged() confirm nothing
    std::optional<Arrival> unconfirmed_; // the last group, when its PI code is not the station's
    std::array<std::optional<TimePoint>, kFigureCount> reportedAt_{};
    std::array<std::uint32_t, kGroupTypes> counts_{};
    std::uint64_t total_ = 0;
    GroupRate rate_;

    // What the station sends; cleared for another confirmed PI code.
    struct Station {
        std::optional<std::uint8_t> pty;
        std::optional<bool> tp;
        std::optional<bool> ta;
        std::optional<bool> music;
        PsName ps;
        RadioText text;
        std::optional<rds::ClockTime> clock;
        AlternativeFrequencies af;
        std::array<rds::Oda, kOdaCapacity> oda{};
        std::size_t odaCount = 0;
        TmcInfo tmc;
        std::optional<std::uint8_t> ecc;
        std::optional<std::uint16_t> language;
        std::optional<ProgrammeItemNumber> pin;
        ProgrammeTypeName ptyn;
        LongPsName longPs;
        rds::RtPlus rtPlus;
        rds::OtherNetworks eon;
        std::uint8_t diBits = 0;      // bit n: dn as last sent
        std::uint8_t diAddresses = 0; // bit n: the address that carries dn has arrived
        std::uint32_t versions = 0;
    };
    Station station_;
};

} // namespace kelvora::rds
