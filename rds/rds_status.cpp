#include "rds_status.h"

#include <algorithm>

namespace kelvora::rds {
namespace {

// Group types by GroupTypeIndex(): type code * 2 + version (A = 0, B = 1).
constexpr std::uint8_t kGroup0A = 0;
constexpr std::uint8_t kGroup0B = 1;
constexpr std::uint8_t kGroup2A = 4;
constexpr std::uint8_t kGroup2B = 5;
constexpr std::uint8_t kGroup3A = 6;
constexpr std::uint8_t kGroup4A = 8;
constexpr std::uint8_t kGroup15B = 31;

// IEC 62106: block B of every group carries TP in bit 10 and PTY in bits 9..5.
constexpr unsigned kTpBit = 10;
constexpr unsigned kPtyShift = 5;
constexpr std::uint16_t kPtyMask = 0x1F;

// IEC 62106 groups 0A, 0B and 15B: TA in block B bit 4, M/S in bit 3 (1 = music).
constexpr unsigned kTaBit = 4;
constexpr unsigned kMusicBit = 3;

// IEC 62106 groups 0A and 0B: block B bits 1..0 address the PS segment that block D carries.
constexpr std::uint16_t kPsSegmentMask = 0x3;

// IEC 62106 group 2A/2B: the A/B flag in block B bit 4, the segment address in bits 3..0.
constexpr unsigned kTextAbBit = 4;
constexpr std::uint16_t kTextSegmentMask = 0xF;

// IEC 62106 group 3A: block B bits 4..0 name the application's group type and version.
constexpr std::uint16_t kOdaGroupTypeMask = 0x1F;

// IEC 62106 AF codes (group 0A block C, two per group).
constexpr std::uint8_t kAfFirstFm = 1; // 1..204: 87.6..107.9 MHz in 100 kHz steps
constexpr std::uint8_t kAfLastFm = 204;
constexpr std::uint16_t kAfFmBase = 875;   // frequency of code 0, in 100 kHz
constexpr std::uint8_t kAfCountBase = 224; // 224..249: 0..25 frequencies follow
constexpr std::uint8_t kAfLastCount = 249;
constexpr std::uint8_t kAfLfMfFollows = 250; // the other code of the pair is an LF/MF frequency
// 0, 205 (filler), 206..223 and 251..255 carry no frequency. The LF/MF code after 250 uses the
// numbers of FM codes for other frequencies, so the pair is passed over as a whole.

// ISO 14819-1 TMC system information, group 3A block C: the variant in bits 15..14.
constexpr unsigned kTmcVariantShift = 14;
constexpr std::uint16_t kTmcNetworkVariant = 0;
constexpr std::uint16_t kTmcServiceVariant = 1;
// Variant 0: LTN in bits 11..6, AFI in bit 5, M in bit 4, scope I N R U in bits 3..0.
constexpr unsigned kTmcLtnShift = 6;
constexpr std::uint16_t kTmcLtnMask = 0x3F;
constexpr unsigned kTmcAfiBit = 5;
constexpr unsigned kTmcModeBit = 4;
constexpr unsigned kTmcInternationalBit = 3;
constexpr unsigned kTmcNationalBit = 2;
constexpr unsigned kTmcRegionalBit = 1;
constexpr unsigned kTmcUrbanBit = 0;
// Variant 1: gap code G in bits 13..12, SID in bits 11..6, Ta, Tw and Td codes in bits 5..0.
constexpr unsigned kTmcGapShift = 12;
constexpr unsigned kTmcSidShift = 6;
constexpr std::uint16_t kTmcSidMask = 0x3F;
constexpr unsigned kTmcActivityShift = 4;
constexpr unsigned kTmcWindowShift = 2;
constexpr std::uint16_t kTmcCodeMask = 0x3;
constexpr std::array<std::uint8_t, 4> kTmcGapGroups = {3, 5, 8, 11};
constexpr std::array<std::uint8_t, 4> kTmcActivitySeconds = {1, 2, 4, 8};
constexpr std::array<std::uint8_t, 4> kTmcWindowSeconds = {1, 2, 4, 8};
constexpr std::array<std::uint8_t, 4> kTmcDelaySeconds = {0, 1, 2, 3};

// IEC 62106 group 4A: the 17-bit MJD runs from block B bits 1..0 into block C bits 15..1; the
// UTC hour from block C bit 0 into block D bits 15..12; then the minute in D bits 11..6, the
// offset's sign in bit 5 (1 = negative) and the local offset in half hours in bits 4..0.
constexpr std::uint16_t kMjdHighMask = 0x3;
constexpr unsigned kMjdHighShift = 15;
constexpr unsigned kHourHighShift = 4;
constexpr unsigned kHourLowShift = 12;
constexpr unsigned kMinuteShift = 6;
constexpr std::uint16_t kMinuteMask = 0x3F;
constexpr unsigned kOffsetSignBit = 5;
constexpr std::uint16_t kOffsetMask = 0x1F;
constexpr unsigned kLastHour = 23;
constexpr unsigned kLastMinute = 59;
// The tuner's groups carry no block-error flags, so a miscorrected 4A may reach the model; one
// of zeros would read 1858-11-17. Dates outside 1990-01-01 (MJD 47892, after RDS came on air)
// .. 2099-12-31 (MJD 88068) are taken for such errors.
constexpr std::uint32_t kFirstPlausibleMjd = 47892;
constexpr std::uint32_t kLastPlausibleMjd = 88068;
// IEC 62106 group 4A sends the local time offset in half hours, up to 15.5 h either way; the
// time zones in use lie within -12 h .. +14 h (Kiribati), so a larger one is a corrupted group.
constexpr int kLargestWestOffsetHalfHours = 24;
constexpr int kLargestEastOffsetHalfHours = 28;
constexpr std::chrono::minutes kHalfHour{30};
// IEC 62106 Annex G converts MJD to a date in floating point; counted from 1970-01-01, which is
// MJD 40587, std::chrono converts it exactly.
constexpr std::int64_t kMjdOfUnixEpoch = 40587;

// What a station sends: all but the PI code and the counts; a new PI code clears it.
const Changes kStationFigures = [] {
    Changes changes;
    for (const Change change : {Change::Pty, Change::Flags, Change::Ps, Change::RadioText,
                                Change::ClockTime, Change::Af, Change::Oda, Change::Tmc}) {
        changes.Add(change);
    }
    return changes;
}();

constexpr bool Bit(std::uint16_t word, unsigned bit) {
    return ((word >> bit) & 1U) != 0;
}

constexpr std::uint8_t HighByte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word >> 8);
}

constexpr std::uint8_t LowByte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}

template <typename T> bool Update(std::optional<T>& field, T value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

Changes Only(Change change) {
    Changes changes;
    changes.Add(change);
    return changes;
}

Changes ChangedIf(bool changed, Change change) {
    Changes changes;
    if (changed) {
        changes.Add(change);
    }
    return changes;
}

} // namespace

Changes Model::Feed(const Group& group, TimePoint at) {
    const std::uint8_t type = GroupTypeIndex(group.b);
    ++counts_[type];
    ++total_;
    rate_.Add(type, at);
    Changes changes = MarkLostIfSilent(at);
    if (!tunedAt_ || at >= *tunedAt_) {
        changes |= Follow(group, at);
    }
    if (changes.Any()) {
        ++generation_;
    }
    changes.Add(Change::Counts);
    return changes;
}

Changes Model::Tick(TimePoint now) {
    const Changes changes = MarkLostIfSilent(now);
    if (changes.Any()) {
        ++generation_;
    }
    return changes;
}

Changes Model::TunerChanged(TimePoint now) {
    tunedAt_ = now;
    unconfirmed_.reset();
    if (!receiving_) {
        return {};
    }
    receiving_ = false;
    ++generation_;
    return Only(Change::Reception);
}

void Model::Clear() {
    const std::uint64_t generation = generation_ + 1;
    *this = Model{};
    generation_ = generation;
}

Reception Model::StationReception(TimePoint now) const {
    if (!pi_) {
        return Reception::None;
    }
    const std::optional<TimePoint> heard = ReportedAt(Figure::Pi);
    return receiving_ && heard && now - *heard < kStationLostAfter ? Reception::Receiving
                                                                   : Reception::Lost;
}

std::optional<TimePoint> Model::LostAt(TimePoint now) const {
    const std::optional<TimePoint> heard = ReportedAt(Figure::Pi);
    if (StationReception(now) != Reception::Lost || !heard) {
        return std::nullopt;
    }
    const TimePoint silent = *heard + kStationLostAfter;
    return tunedAt_ && *tunedAt_ >= *heard ? std::min(*tunedAt_, silent) : silent;
}

bool Model::IsCurrent(Figure figure, TimePoint now) const {
    const std::optional<TimePoint> reported = ReportedAt(figure);
    return StationReception(now) == Reception::Receiving && reported &&
           *reported >= receivingSince_;
}

std::uint32_t Model::GroupCount(std::uint8_t typeIndex) const {
    return typeIndex < counts_.size() ? counts_[typeIndex] : 0;
}

Changes Model::MarkLostIfSilent(TimePoint now) {
    if (StationReception(now) != Reception::Lost || !receiving_) {
        return {};
    }
    receiving_ = false;
    return Only(Change::Reception);
}

// The station's own groups are applied; a group of another PI code waits for the next one.
Changes Model::Follow(const Group& group, TimePoint at) {
    if (receiving_ && group.pi == pi_) {
        unconfirmed_.reset();
        return Apply(group, at);
    }
    if (!unconfirmed_ || unconfirmed_->group.pi != group.pi ||
        at - unconfirmed_->at >= kStationLostAfter) {
        unconfirmed_ = Arrival{group, at};
        return {};
    }
    const Arrival first = *unconfirmed_;
    unconfirmed_.reset();
    Changes changes = Confirm(group.pi, first.at);
    changes |= Apply(first.group, first.at);
    changes |= Apply(group, at);
    return changes;
}

Changes Model::Confirm(std::uint16_t pi, TimePoint since) {
    Changes changes;
    if (pi_ != pi) {
        if (pi_) {
            station_ = Station{};
            reportedAt_ = {};
            changes |= kStationFigures;
        }
        pi_ = pi;
        changes.Add(Change::Pi);
    }
    if (!receiving_) {
        receiving_ = true;
        receivingSince_ = since;
        changes.Add(Change::Reception);
    }
    return changes;
}

void Model::Report(Figure figure, TimePoint at) {
    reportedAt_[static_cast<std::size_t>(figure)] = at;
}

Changes Model::Apply(const Group& group, TimePoint at) {
    Report(Figure::Pi, at);
    Report(Figure::Pty, at);
    Report(Figure::Flags, at);
    Changes changes = StoreBlockBCommon(group.b);
    switch (GroupTypeIndex(group.b)) {
    case kGroup0A:
        changes |= DecodeAfCodes(group.c, at);
        changes |= DecodeBasicTuning(group, at);
        break;
    case kGroup0B:
        changes |= DecodeBasicTuning(group, at);
        break;
    case kGroup2A:
    case kGroup2B:
        Report(Figure::RadioText, at);
        changes |= DecodeRadioText(group);
        break;
    case kGroup3A:
        changes |= DecodeOdaAnnouncement(group, at);
        break;
    case kGroup4A:
        changes |= DecodeClockTime(group, at);
        break;
    case kGroup15B:
        changes |= StoreTrafficAndMusic(group.b);
        break;
    default:
        break;
    }
    return changes;
}

Changes Model::StoreBlockBCommon(std::uint16_t blockB) {
    const auto pty = static_cast<std::uint8_t>((blockB >> kPtyShift) & kPtyMask);
    Changes changes = ChangedIf(Update(station_.pty, pty), Change::Pty);
    changes |= ChangedIf(Update(station_.tp, Bit(blockB, kTpBit)), Change::Flags);
    return changes;
}

Changes Model::StoreTrafficAndMusic(std::uint16_t blockB) {
    const bool ta = Update(station_.ta, Bit(blockB, kTaBit));
    const bool music = Update(station_.music, Bit(blockB, kMusicBit));
    return ChangedIf(ta || music, Change::Flags);
}

Changes Model::DecodeBasicTuning(const Group& group, TimePoint at) {
    Report(Figure::Ps, at);
    const std::array<std::uint8_t, kPsSegmentLength> chars = {HighByte(group.d), LowByte(group.d)};
    const bool ps = station_.ps.Store(group.b & kPsSegmentMask, chars);
    Changes changes = StoreTrafficAndMusic(group.b);
    changes |= ChangedIf(ps, Change::Ps);
    return changes;
}

Changes Model::DecodeAfCodes(std::uint16_t blockC, TimePoint at) {
    const std::uint8_t first = HighByte(blockC);
    if (first == kAfLfMfFollows) {
        return {};
    }
    bool changed = false;
    for (const std::uint8_t code : {first, LowByte(blockC)}) {
        if (code >= kAfCountBase && code <= kAfLastCount) {
            Report(Figure::Af, at);
            changed |= Update(station_.afAnnounced, static_cast<std::uint8_t>(code - kAfCountBase));
        } else if (code >= kAfFirstFm && code <= kAfLastFm) {
            Report(Figure::Af, at);
            changed |= AddAf(static_cast<std::uint16_t>(kAfFmBase + code));
        }
    }
    return ChangedIf(changed, Change::Af);
}

bool Model::AddAf(std::uint16_t frequency) {
    auto& af = station_.af;
    std::size_t& count = station_.afCount;
    const auto known = af.begin() + static_cast<std::ptrdiff_t>(count);
    if (count == af.size() || std::find(af.begin(), known, frequency) != known) {
        return false;
    }
    af[count++] = frequency;
    return true;
}

Changes Model::DecodeRadioText(const Group& group) {
    const bool abFlag = Bit(group.b, kTextAbBit);
    const std::size_t segment = group.b & kTextSegmentMask;
    bool changed = false;
    if (GroupTypeIndex(group.b) == kGroup2A) {
        const std::array<std::uint8_t, kRadioText2ASegmentLength> chars = {
            HighByte(group.c), LowByte(group.c), HighByte(group.d), LowByte(group.d)};
        changed = station_.text.Store2A(abFlag, segment, chars);
    } else {
        const std::array<std::uint8_t, kRadioText2BSegmentLength> chars = {HighByte(group.d),
                                                                           LowByte(group.d)};
        changed = station_.text.Store2B(abFlag, segment, chars);
    }
    return ChangedIf(changed, Change::RadioText);
}

Changes Model::DecodeOdaAnnouncement(const Group& group, TimePoint at) {
    Report(Figure::Oda, at);
    const Oda oda{group.d, static_cast<std::uint8_t>(group.b & kOdaGroupTypeMask)};
    Changes changes = ChangedIf(StoreOda(oda), Change::Oda);
    if (oda.aid == kTmcAid || oda.aid == kTmcAidAlternative) {
        changes |= DecodeTmcSystemInfo(group.c, at);
    }
    return changes;
}

bool Model::StoreOda(const Oda& oda) {
    auto& list = station_.oda;
    std::size_t& count = station_.odaCount;
    const auto end = list.begin() + static_cast<std::ptrdiff_t>(count);
    const auto known =
        std::find_if(list.begin(), end, [&oda](const Oda& each) { return each.aid == oda.aid; });
    if (known != end) {
        const bool changed = *known != oda;
        *known = oda;
        return changed;
    }
    if (count == list.size()) {
        return false;
    }
    list[count++] = oda;
    return true;
}

Changes Model::DecodeTmcSystemInfo(std::uint16_t blockC, TimePoint at) {
    const unsigned variant = blockC >> kTmcVariantShift;
    bool changed = false;
    if (variant == kTmcNetworkVariant) {
        const TmcNetworkInfo network{
            .ltn = static_cast<std::uint8_t>((blockC >> kTmcLtnShift) & kTmcLtnMask),
            .afi = Bit(blockC, kTmcAfiBit),
            .enhancedMode = Bit(blockC, kTmcModeBit),
            .international = Bit(blockC, kTmcInternationalBit),
            .national = Bit(blockC, kTmcNationalBit),
            .regional = Bit(blockC, kTmcRegionalBit),
            .urban = Bit(blockC, kTmcUrbanBit),
        };
        Report(Figure::Tmc, at);
        changed = Update(station_.tmc.network, network);
    } else if (variant == kTmcServiceVariant) {
        const TmcServiceInfo service{
            .sid = static_cast<std::uint8_t>((blockC >> kTmcSidShift) & kTmcSidMask),
            .gapGroups = kTmcGapGroups[(blockC >> kTmcGapShift) & kTmcCodeMask],
            .activitySeconds = kTmcActivitySeconds[(blockC >> kTmcActivityShift) & kTmcCodeMask],
            .windowSeconds = kTmcWindowSeconds[(blockC >> kTmcWindowShift) & kTmcCodeMask],
            .delaySeconds = kTmcDelaySeconds[blockC & kTmcCodeMask],
        };
        Report(Figure::Tmc, at);
        changed = Update(station_.tmc.service, service);
    }
    return ChangedIf(changed, Change::Tmc);
}

Changes Model::DecodeClockTime(const Group& group, TimePoint at) {
    const std::uint32_t mjd =
        static_cast<std::uint32_t>(group.b & kMjdHighMask) << kMjdHighShift | group.c >> 1U;
    const unsigned hour = (group.c & 1U) << kHourHighShift | group.d >> kHourLowShift;
    const unsigned minute = (group.d >> kMinuteShift) & kMinuteMask;
    const auto halfHours = static_cast<int>(group.d & kOffsetMask);
    const bool west = Bit(group.d, kOffsetSignBit);
    const int largestOffset = west ? kLargestWestOffsetHalfHours : kLargestEastOffsetHalfHours;
    if (mjd < kFirstPlausibleMjd || mjd > kLastPlausibleMjd || hour > kLastHour ||
        minute > kLastMinute || halfHours > largestOffset) {
        return {};
    }
    Report(Figure::ClockTime, at);
    const int sign = west ? -1 : 1;
    const rds::ClockTime time{
        .mjd = mjd,
        .utc = std::chrono::sys_days{std::chrono::days{static_cast<std::int64_t>(mjd) -
                                                       kMjdOfUnixEpoch}} +
               std::chrono::hours{hour} + std::chrono::minutes{minute},
        .localOffset = sign * halfHours * kHalfHour,
    };
    return ChangedIf(Update(station_.clock, time), Change::ClockTime);
}

} // namespace kelvora::rds
