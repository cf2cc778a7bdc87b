#include "rds_stream.h"

#include <algorithm>
#include <utility>

namespace kelvora {
namespace {

// A location of the sample location table and how many steps its offsets reach in the
// positive and the negative direction.
struct SampleLocation {
    std::uint16_t code;
    std::uint8_t reachPositive;
    std::uint8_t reachNegative;
};

#include "sample_traffic.inc"

static_assert(kSampleLocations.size() == TmcSchedule::kLocationCount,
              "the sample location table has one location for each simulated message");

constexpr std::array<bool, 10> kPsSlots = {true,  false, false, true,  false,
                                           false, false, true,  false, false};

// The full programme's groups, one character each for group 0A, 2A, 3A (TMC) or 8A, or 'x'
// for the next of the station's other groups, each kind spread evenly.
constexpr std::string_view kProgramme = "08208x0820"
                                        "8308208x08"
                                        "20808208x0"
                                        "820820808x"
                                        "2083082080"
                                        "8208x08208";

// The station's other groups in turn: 'p' 3A announcing RT+, '1' 1A, 'r' 11A (RT+), 'l' 15A
// (long PS name), 'e' 14A or 14B (EON), 'n' 10A (PTYN).
constexpr std::string_view kOtherGroups = "p1rlenrlerle";

// The tuned station's traffic announcements: 30 s from the start of every tenth minute.
constexpr std::int64_t kAnnouncementsFrom = 0;

// Which of the station's two RadioTexts is on air: they take turns every kRadioTextSeconds.
std::size_t RadioTextTurn(std::int64_t utcSeconds) {
    return static_cast<std::size_t>(utcSeconds / RdsStream::kRadioTextSeconds % 2);
}

std::uint16_t PickEvent(Random& random) {
    return kSampleEvents[random.Below(static_cast<std::uint32_t>(kSampleEvents.size()))];
}

// The ALERT-C extent of a message, 0 to 3, within the steps the table's offsets reach in the
// direction of queue growth, so that its secondary location is in the table too.
std::uint8_t PickExtent(Random& random, const SampleLocation& location, std::uint8_t direction) {
    constexpr std::uint32_t kLargestExtent = 3;
    const std::uint32_t reach = direction == 0 ? location.reachPositive : location.reachNegative;
    return static_cast<std::uint8_t>(random.Below(std::min(reach, kLargestExtent) + 1));
}

} // namespace

TmcSchedule::TmcSchedule(std::uint32_t seed) : random_(seed) {
    // The sample's locations in an order of the seed's choosing, each introduced once.
    std::array<SampleLocation, kLocationCount> order = kSampleLocations;
    for (std::size_t i = kLocationCount - 1; i > 0; --i) {
        std::swap(order[i], order[random_.Below(static_cast<std::uint32_t>(i + 1))]);
    }
    for (std::size_t i = 0; i < kLocationCount; ++i) {
        Message& message = messages_[i];
        message.head.location = order[i].code;
        message.head.direction = static_cast<std::uint8_t>(random_.Below(2));
        message.head.extent = PickExtent(random_, order[i], message.head.direction);
        message.head.event = PickEvent(random_);
        const bool multiGroup = random_.Below(10) < 4;
        message.head.kind = multiGroup ? TmcKind::First : TmcKind::Single;
        message.head.sequence = static_cast<std::uint8_t>(random_.Below(8));
        if (multiGroup) {
            const std::uint32_t labels = random_.Below(3);
            if (labels != 1) {
                message.length = static_cast<std::uint8_t>(1 + random_.Below(31));
            }
            if (labels != 0) {
                message.event2 = PickEvent(random_);
            }
        }
    }
}

std::vector<TmcIntent> TmcSchedule::NextMessage() {
    ++sent_;
    if (sent_ % kTuningEvery == 0) {
        return {TuningGroup()};
    }
    const bool introduce =
        known_ < kLocationCount && (known_ == 0 || sent_ % kNewLocationEvery == 0);
    const std::size_t index =
        introduce ? known_++ : random_.Below(static_cast<std::uint32_t>(known_));
    return GroupsOf(messages_[index]);
}

std::vector<TmcIntent> TmcSchedule::GroupsOf(const Message& message) {
    if (message.head.kind == TmcKind::Single) {
        return {message.head};
    }
    // ISO 14819-1 continuity index: 1 to 6, the same in every group of one message.
    continuity_ = static_cast<std::uint8_t>(continuity_ % 6 + 1);
    std::vector<TmcIntent> groups{message.head};
    groups.front().sequence = continuity_;
    const std::size_t subsequent = (message.length ? 1 : 0) + (message.event2 ? 1 : 0);
    const auto addSubsequent = [&](TmcIntent intent) {
        intent.sequence = continuity_;
        intent.secondGroup = groups.size() == 1;
        intent.remaining = static_cast<std::uint8_t>(subsequent - groups.size());
        groups.push_back(intent);
    };
    if (message.length) {
        addSubsequent(TmcIntent{.kind = TmcKind::Label2, .length = *message.length});
    }
    if (message.event2) {
        addSubsequent(TmcIntent{.kind = TmcKind::Label9, .event2 = *message.event2});
    }
    return groups;
}

std::vector<TmcShowcaseMessage> TmcSchedule::Showcase() const {
    // ISO 14819-1 labels and the sample list's events (ISO 14819-2 update classes: 1 for
    // 2, 101 and 108, 3 for 201, 11 for 701; 2047 cancels).
    constexpr std::uint8_t kDuration = 0;
    constexpr std::uint8_t kControl = 1;
    constexpr std::uint8_t kLength = 2;
    constexpr std::uint8_t kSpeedLimit = 3;
    constexpr std::uint8_t kQuantifier5 = 4;
    constexpr std::uint8_t kStartTime = 7;
    constexpr std::uint8_t kStopTime = 8;
    constexpr std::uint8_t kAdditionalEvent = 9;
    constexpr std::uint8_t kDiversionRoute = 10;
    constexpr std::uint16_t kDiversionAdvised = 5;
    const auto head = [this](std::size_t index, TmcKind kind, std::uint16_t event) {
        const Message& scheduled = messages_[index];
        const auto direction = static_cast<std::uint8_t>(1 - scheduled.head.direction);
        const auto* sample =
            std::ranges::find(kSampleLocations, scheduled.head.location, &SampleLocation::code);
        const std::uint8_t reach = direction == 0 ? sample->reachPositive : sample->reachNegative;
        return TmcIntent{.kind = kind,
                         .location = scheduled.head.location,
                         .direction = direction,
                         .extent = std::min<std::uint8_t>(reach, 2),
                         .event = event};
    };
    return {
        {head(0, TmcKind::First, 2),
         {{kDuration, 3},
          {kQuantifier5, 4},
          {kLength, 4},
          {kSpeedLimit, 12},
          {kStartTime, 40},
          {kStopTime, 56},
          {kDiversionRoute, messages_[1].head.location}}},
        {head(1, TmcKind::First, 701),
         {{kAdditionalEvent, 401}, {kLength, 2}, {kStopTime, 60}, {kDuration, 2}}},
        {head(2, TmcKind::First, 201),
         {{kLength, 3}, {kSpeedLimit, 8}, {kControl, kDiversionAdvised}}},
        {head(0, TmcKind::First, 101), {{kLength, 6}, {kAdditionalEvent, 115}}},
        {head(2, TmcKind::Single, 2047), {}},
    };
}

std::vector<TmcIntent> TmcSchedule::GroupsOf(const TmcShowcaseMessage& message) {
    if (message.head.kind == TmcKind::Single) {
        return {message.head};
    }
    continuity_ = static_cast<std::uint8_t>(continuity_ % 6 + 1);
    std::vector<TmcIntent> groups{message.head};
    groups.front().sequence = continuity_;
    const std::vector<std::uint32_t> content = TmcFreeFormat(message.fields);
    for (std::size_t i = 0; i < content.size(); ++i) {
        groups.push_back(TmcIntent{.kind = TmcKind::Free,
                                   .sequence = continuity_,
                                   .secondGroup = i == 0,
                                   .remaining = static_cast<std::uint8_t>(content.size() - 1 - i),
                                   .content = content[i]});
    }
    return groups;
}

TmcIntent TmcSchedule::TuningGroup() {
    TmcIntent intent{.kind = TmcKind::Tuning, .sequence = tuningVariant_};
    tuningVariant_ = tuningVariant_ == 4 ? 5 : 4;
    return intent;
}

StationGroup RdsStream::Next(const Station& station, std::int64_t utcSeconds) {
    if (MinuteBegins(utcSeconds)) {
        return {ClockTimeGroup(station, utcSeconds), std::nullopt};
    }
    const char type = kProgramme[slot_];
    slot_ = (slot_ + 1) % kProgramme.size();
    switch (type) {
    case '0':
        return NextPs(station, TrafficAnnouncementOn(utcSeconds, kAnnouncementsFrom));
    case '2':
        return NextRadioText(station, utcSeconds);
    case '3':
        return NextAnnouncement(station);
    case 'x':
        return NextOther(station, utcSeconds);
    default:
        return NextTmc(station);
    }
}

StationGroup RdsStream::NextPsOrTmc(const Station& station) {
    const bool psSlot = kPsSlots[slot_ % kPsSlots.size()];
    slot_ = (slot_ + 1) % kPsSlots.size();
    return psSlot ? NextPs(station, false) : NextTmc(station);
}

bool RdsStream::MinuteBegins(std::int64_t utcSeconds) {
    // IEC 62106 sends the clock time once a minute, starting at the minute's edge; the first
    // group ever waits for the next edge.
    const std::int64_t minute = utcSeconds / 60;
    const bool begins = minute_ && *minute_ != minute;
    minute_ = minute;
    return begins;
}

StationGroup RdsStream::NextPs(const Station& station, bool trafficAnnouncement) {
    const int segment = psSegment_;
    psSegment_ = (psSegment_ + 1) % 4;
    return {PsGroup(station, segment, trafficAnnouncement), std::nullopt};
}

StationGroup RdsStream::NextAnnouncement(const Station& station) {
    const TmcSystemVariant variant = systemVariant_;
    systemVariant_ = variant == TmcSystemVariant::TableAndScope ? TmcSystemVariant::Service
                                                                : TmcSystemVariant::TableAndScope;
    return {TmcAnnouncementGroup(station, variant), std::nullopt};
}

StationGroup RdsStream::NextRadioText(const Station& station, std::int64_t utcSeconds) {
    const std::size_t turn = RadioTextTurn(utcSeconds);
    const std::string_view text = station.radioTexts[turn].View();
    // A new text starts from its first segment; the A/B flag changes with the text.
    if (text != radioText_) {
        radioText_ = text;
        radioTextSegment_ = 0;
    }
    const int segment = radioTextSegment_;
    radioTextSegment_ = (radioTextSegment_ + 1) % RadioTextSegments(text);
    return {RadioTextGroup(station, text, turn == 1, segment), std::nullopt};
}

StationGroup RdsStream::NextOther(const Station& station, std::int64_t utcSeconds) {
    const char kind = kOtherGroups[otherSlot_];
    otherSlot_ = (otherSlot_ + 1) % kOtherGroups.size();
    switch (kind) {
    case 'p':
        return {RtPlusAnnouncementGroup(station), std::nullopt};
    case '1':
        return NextProgrammeItem(station, utcSeconds);
    case 'r': {
        // The item toggle changes with the RadioText, as the A/B flag does.
        const std::size_t turn = RadioTextTurn(utcSeconds);
        return {RtPlusGroup(station, station.radioTexts[turn], turn == 1), std::nullopt};
    }
    case 'l': {
        // Modulo the name's own count: after a PI change the next name may be shorter.
        const int segment = longPsSegment_ % LongPsSegments(station.longPs);
        longPsSegment_ = segment + 1;
        return {LongPsGroup(station, segment), std::nullopt};
    }
    case 'n': {
        const int segment = ptyNameSegment_;
        ptyNameSegment_ = (ptyNameSegment_ + 1) % 2;
        return {PtyNameGroup(station, segment), std::nullopt};
    }
    default:
        return NextEon(station, utcSeconds);
    }
}

StationGroup RdsStream::NextProgrammeItem(const Station& station, std::int64_t utcSeconds) {
    // The country code most of the time, now and then the language.
    const SlowLabel label =
        ++programmeItems_ % 4 == 0 ? SlowLabel::Language : SlowLabel::CountryCode;
    return {ProgrammeItemGroup(station, label, utcSeconds), std::nullopt};
}

StationGroup RdsStream::NextEon(const Station& station, std::int64_t utcSeconds) {
    const std::span<const OtherNetwork> networks = OtherNetworks();
    // While another network announces traffic, its 14B and its 14A with PTY and TA take turns,
    // so that a receiver learns of the announcement at once.
    const bool trafficTurn = eonGroups_++ % 2 == 1;
    for (const OtherNetwork& network : networks) {
        if (AnnouncementOn(network, utcSeconds)) {
            return {trafficTurn ? EonTrafficGroup(station, network, utcSeconds)
                                : EonGroup(station, network, kEonPtyAndTa, utcSeconds),
                    std::nullopt};
        }
    }
    const OtherNetwork& network = networks[eonPiece_ % networks.size()];
    const auto piece = static_cast<int>(eonPiece_ / networks.size());
    eonPiece_ = (eonPiece_ + 1) % (networks.size() * kEonPieces);
    return {EonGroup(station, network, piece, utcSeconds), std::nullopt};
}

std::vector<TmcIntent> RdsStream::NextTmcMessage() {
    ++tmcMessages_;
    std::vector<TmcIntent> groups;
    if (tmcMessages_ % kShowcaseEvery == 2) {
        groups = schedule_.GroupsOf(showcase_[nextShowcase_]);
        nextShowcase_ = (nextShowcase_ + 1) % showcase_.size();
    } else {
        groups = schedule_.NextMessage();
    }
    if (groups.front().kind == TmcKind::First && groups.size() > 1 && loseEvery_ != 0 &&
        ++multiGroupMessages_ % loseEvery_ == 0) {
        groups.erase(groups.begin() + 1);
    }
    return groups;
}

StationGroup RdsStream::NextTmc(const Station& station) {
    if (pending_.empty()) {
        for (const TmcIntent& intent : NextTmcMessage()) {
            pending_.push_back(intent);
        }
    }
    const TmcIntent intent = pending_.front();
    pending_.pop_front();
    return {TmcGroup(station, intent), intent};
}

} // namespace kelvora
