#include "rds_status.h"

#include <algorithm>

namespace kelvora::rds {
namespace {

// Group types by GroupTypeIndex(): type code * 2 + version (A = 0, B = 1).
constexpr std::uint8_t kGroup0A = 0;
constexpr std::uint8_t kGroup0B = 1;
constexpr std::uint8_t kGroup1A = 2;
constexpr std::uint8_t kGroup1B = 3;
constexpr std::uint8_t kGroup2A = 4;
constexpr std::uint8_t kGroup2B = 5;
constexpr std::uint8_t kGroup3A = 6;
constexpr std::uint8_t kGroup4A = 8;
constexpr std::uint8_t kGroup10A = 20;
constexpr std::uint8_t kGroup14A = 28;
constexpr std::uint8_t kGroup14B = 29;
constexpr std::uint8_t kGroup15A = 30;
constexpr std::uint8_t kGroup15B = 31;

// IEC 62106: block B of every group carries TP in bit 10 and PTY in bits 9..5.
constexpr unsigned kTpBit = 10;
constexpr unsigned kPtyShift = 5;
constexpr std::uint16_t kPtyMask = 0x1F;

// IEC 62106 groups 0A, 0B and 15B: TA in block B bit 4, M/S in bit 3 (1 = music).
constexpr unsigned kTaBit = 4;
constexpr unsigned kMusicBit = 3;

// IEC 62106 groups 0A and 0B: block B bits 1..0 address the PS segment that block D carries,
// and the decoder identification bit in bit 2: d3 at address 0 down to d0 at address 3.
constexpr std::uint16_t kPsSegmentMask = 0x3;
constexpr unsigned kDiBit = 2;
constexpr unsigned kLastDiAddress = 3;
constexpr std::uint8_t kAllDiAddresses = 0xF;

// IEC 62106 group 1A: block C bits 14..12 name the variant of the slow labelling codes; variant
// 0 carries the ECC in bits 7..0, variant 3 the language code in bits 11..0.
constexpr unsigned kSlowLabellingVariantShift = 12;
constexpr std::uint16_t kSlowLabellingVariantMask = 0x7;
constexpr std::uint16_t kEccVariant = 0;
constexpr std::uint16_t kLanguageVariant = 3;
constexpr std::uint16_t kEccMask = 0xFF;
constexpr std::uint16_t kLanguageMask = 0xFFF;

// IEC 62106 group 10A: the A/B flag in block B bit 4, the segment address in bit 0.
constexpr unsigned kPtynAbBit = 4;
constexpr std::uint16_t kPtynSegmentMask = 0x1;

// IEC 62106 group 15A: block B bits 2..0 address the long PS segment of blocks C and D.
constexpr std::uint16_t kLongPsSegmentMask = 0x7;

// IEC 62106 group 2A/2B: the A/B flag in block B bit 4, the segment address in bits 3..0.
constexpr unsigned kTextAbBit = 4;
constexpr std::uint16_t kTextSegmentMask = 0xF;

// IEC 62106 group 3A: block B bits 4..0 name the application's group type and version.
constexpr std::uint16_t kOdaGroupTypeMask = 0x1F;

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
    for (const Change change :
         {Change::Pty, Change::Flags, Change::Ps, Change::RadioText, Change::ClockTime, Change::Af,
          Change::Oda, Change::Tmc, Change::Ecc, Change::Language, Change::Pin, Change::Ptyn,
          Change::LongPs, Change::RtPlus, Change::Eon, Change::Di}) {
        changes.Add(change);
    }
    return changes;
}();

constexpr std::uint8_t HighByte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word >> 8);
}

constexpr std::uint8_t LowByte(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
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

// The characters of blocks C and D, as groups 2A, 10A and 15A carry them.
std::array<std::uint8_t, 4> BytesOfBlocksCD(const Group& group) {
    return {HighByte(group.c), LowByte(group.c), HighByte(group.d), LowByte(group.d)};
}

// The characters of block D, as groups 0A, 0B and 2B carry them.
std::array<std::uint8_t, 2> BytesOfBlockD(const Group& group) {
    return {HighByte(group.d), LowByte(group.d)};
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

std::optional<DecoderIdentification> Model::Di() const {
    if (station_.diAddresses != kAllDiAddresses) {
        return std::nullopt;
    }
    const auto bit = [this](unsigned n) { return ((station_.diBits >> n) & 1U) != 0; };
    return DecoderIdentification{
        .stereo = bit(0), .artificialHead = bit(1), .compressed = bit(2), .dynamicPty = bit(3)};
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
    case kGroup1A:
        changes |= DecodeSlowLabelling(group, at);
        changes |= DecodePin(group.d, at);
        break;
    case kGroup1B:
        changes |= DecodePin(group.d, at);
        break;
    case kGroup2A:
    case kGroup2B:
        Report(Figure::RadioText, at);
        changes |= NoteVersion(group.b);
        changes |= DecodeRadioText(group);
        break;
    case kGroup3A:
        changes |= DecodeOdaAnnouncement(group, at);
        break;
    case kGroup4A:
        changes |= DecodeClockTime(group, at);
        break;
    case kGroup10A:
        changes |= DecodePtyn(group, at);
        break;
    case kGroup14A:
    case kGroup14B:
        changes |= DecodeEon(group, at);
        break;
    case kGroup15A:
        changes |= DecodeLongPs(group, at);
        break;
    case kGroup15B:
        changes |= StoreTrafficAndMusic(group.b);
        break;
    default:
        changes |= DecodeRtPlus(group, at);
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
    const bool ps = station_.ps.Store(group.b & kPsSegmentMask, BytesOfBlockD(group));
    Changes changes = StoreTrafficAndMusic(group.b);
    changes |= ChangedIf(ps, Change::Ps);
    changes |= DecodeDi(group.b, at);
    changes |= NoteVersion(group.b);
    return changes;
}

Changes Model::NoteVersion(std::uint16_t blockB) {
    const std::uint32_t bit = 1U << GroupTypeIndex(blockB);
    const bool added = (station_.versions & bit) == 0;
    station_.versions |= bit;
    return ChangedIf(added, Change::Di);
}

Changes Model::DecodeAfCodes(std::uint16_t blockC, TimePoint at) {
    const AlternativeFrequencies::Stored stored = station_.af.Store(blockC);
    if (stored.carried) {
        Report(Figure::Af, at);
    }
    return ChangedIf(stored.changed, Change::Af);
}

Changes Model::DecodeDi(std::uint16_t blockB, TimePoint at) {
    Report(Figure::Di, at);
    const unsigned n = kLastDiAddress - (blockB & kPsSegmentMask);
    const auto bit = static_cast<std::uint8_t>(1U << n);
    const auto bits = static_cast<std::uint8_t>(Bit(blockB, kDiBit) ? station_.diBits | bit
                                                                    : station_.diBits & ~bit);
    const bool changed = bits != station_.diBits || (station_.diAddresses & bit) == 0;
    station_.diBits = bits;
    station_.diAddresses |= bit;
    return ChangedIf(changed, Change::Di);
}

Changes Model::DecodeSlowLabelling(const Group& group, TimePoint at) {
    const unsigned variant = (group.c >> kSlowLabellingVariantShift) & kSlowLabellingVariantMask;
    if (variant == kEccVariant) {
        Report(Figure::Ecc, at);
        return ChangedIf(Update(station_.ecc, static_cast<std::uint8_t>(group.c & kEccMask)),
                         Change::Ecc);
    }
    if (variant == kLanguageVariant) {
        Report(Figure::Language, at);
        return ChangedIf(
            Update(station_.language, static_cast<std::uint16_t>(group.c & kLanguageMask)),
            Change::Language);
    }
    return {};
}

Changes Model::DecodePin(std::uint16_t blockD, TimePoint at) {
    const std::optional<ProgrammeItemNumber> pin = ReadProgrammeItemNumber(blockD);
    if (!pin) {
        return {};
    }
    Report(Figure::Pin, at);
    return ChangedIf(Update(station_.pin, *pin), Change::Pin);
}

Changes Model::DecodeRadioText(const Group& group) {
    const bool abFlag = Bit(group.b, kTextAbBit);
    const std::size_t segment = group.b & kTextSegmentMask;
    const RadioText& text = station_.text;
    const bool known = text.Known();
    const bool versionBefore = text.IsVersionB();
    const bool flagBefore = text.AbFlag();
    bool changed = false;
    if (GroupTypeIndex(group.b) == kGroup2A) {
        changed = station_.text.Store2A(abFlag, segment, BytesOfBlocksCD(group));
    } else {
        changed = station_.text.Store2B(abFlag, segment, BytesOfBlockD(group));
    }
    Changes changes = ChangedIf(changed, Change::RadioText);
    // A new text, announced by its flag or version: RT+ tags pointed into the old one.
    if (known && (text.AbFlag() != flagBefore || text.IsVersionB() != versionBefore)) {
        changes |= ChangedIf(station_.rtPlus.ForgetTags(), Change::RtPlus);
    }
    return changes;
}

Changes Model::DecodePtyn(const Group& group, TimePoint at) {
    Report(Figure::Ptyn, at);
    const bool changed = station_.ptyn.Store(Bit(group.b, kPtynAbBit), group.b & kPtynSegmentMask,
                                             BytesOfBlocksCD(group));
    return ChangedIf(changed, Change::Ptyn);
}

Changes Model::DecodeLongPs(const Group& group, TimePoint at) {
    Report(Figure::LongPs, at);
    const bool changed =
        station_.longPs.Store(group.b & kLongPsSegmentMask, BytesOfBlocksCD(group));
    return ChangedIf(changed, Change::LongPs);
}

Changes Model::DecodeEon(const Group& group, TimePoint at) {
    Report(Figure::Eon, at);
    return ChangedIf(station_.eon.Store(group), Change::Eon);
}

Changes Model::DecodeRtPlus(const Group& group, TimePoint at) {
    const std::uint8_t type = GroupTypeIndex(group.b);
    const auto end = station_.oda.begin() + static_cast<std::ptrdiff_t>(station_.odaCount);
    const bool announced = std::any_of(station_.oda.begin(), end, [type](const Oda& oda) {
        return oda.aid == kRtPlusAid && oda.groupType == type;
    });
    // RT+ tags fill blocks C and D: only a version A group carries them.
    if (!announced || (type & 1U) != 0) {
        return {};
    }
    Report(Figure::RtPlus, at);
    return ChangedIf(station_.rtPlus.Store(group.b, group.c, group.d), Change::RtPlus);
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
