#include "gnss_model.h"

#include <algorithm>
#include <tuple>

namespace kelvora::gnss {
namespace {

// Values beyond these come from no receiver below orbit: they are read as unknown.
constexpr double kMinAltitude = -12e3;        // metres, below the deepest ocean trench
constexpr double kMaxAltitude = 1000e3;       // metres, low earth orbit
constexpr double kMaxGeoidSeparation = 200.0; // metres; the geoid stays within about 110 m
constexpr double kMaxSpeed = 10e3;            // metres per second, above orbital speed
// Receivers send 99.99 for a DOP they cannot compute.
constexpr double kMaxDop = 99.0;

constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;
constexpr double kMetresPerSecondPerKmh = 1000.0 / 3600.0;
constexpr int kMaxUsedCount = 999;

// NMEA 0183 fields of the time tag that makes a sentence part of a reporting cycle.
std::optional<std::size_t> TimeFieldOf(SentenceType type) {
    switch (type) {
    case SentenceType::GGA:
    case SentenceType::RMC:
    case SentenceType::ZDA:
        return 1;
    case SentenceType::GLL:
        return 5;
    case SentenceType::GSA:
    case SentenceType::GSV:
    case SentenceType::VTG:
        break;
    }
    return std::nullopt;
}

std::chrono::milliseconds TimeOfDay(const UtcTime& time) {
    return std::chrono::hours(time.hour) + std::chrono::minutes(time.minute) +
           std::chrono::seconds(time.second) + std::chrono::milliseconds(time.millisecond);
}

std::optional<double> ReadDop(std::string_view field) {
    const auto value = ReadDecimal(field);
    return value && *value > 0.0 && *value < kMaxDop ? value : std::nullopt;
}

// NMEA 4.10 GSA system id: one hexadecimal digit. Its value when it is one of the ids that
// name a numbering, 0 for another digit (a system not read), nothing for any other field.
std::optional<int> ReadSystemId(std::string_view field) {
    if (field.size() != 1) {
        return std::nullopt;
    }
    const char c = field[0];
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c >= 'A' && c <= 'F' ? std::optional(0) : std::nullopt;
}

Change ChangeOf(Figure figure) {
    switch (figure) {
    case Figure::Time:
        return Change::Time;
    case Figure::Fix:
        return Change::Fix;
    case Figure::Position:
    case Figure::Altitude:
        return Change::Position;
    case Figure::Motion:
        return Change::Motion;
    case Figure::Dop:
        return Change::Dop;
    case Figure::Used:
        break;
    }
    return Change::Satellites;
}

std::size_t IndexOf(System system) {
    return static_cast<std::size_t>(system);
}

std::optional<double> ReadInRange(std::string_view field, double min, double max) {
    const auto value = ReadDecimal(field);
    return value && *value >= min && *value <= max ? value : std::nullopt;
}

// A length in metres followed by its unit field, which NMEA 0183 fills with "M".
std::optional<double> ReadMetres(std::string_view value, std::string_view unit, double min,
                                 double max) {
    return unit == "M" || unit.empty() ? ReadInRange(value, min, max) : std::nullopt;
}

std::optional<double> ReadCourse(std::string_view field) {
    const auto course = ReadDecimal(field);
    return course && *course >= 0.0 && *course < 360.0 ? course : std::nullopt;
}

std::optional<double> ReadSpeed(std::string_view field, double metresPerSecondPerUnit) {
    const auto speed = ReadInRange(field, 0.0, kMaxSpeed / metresPerSecondPerUnit);
    return speed ? std::optional(*speed * metresPerSecondPerUnit) : std::nullopt;
}

bool SignalOrder(const SignalReport& a, const SignalReport& b) {
    return std::tie(a.system, a.svid, a.signal, a.talker) <
           std::tie(b.system, b.svid, b.signal, b.talker);
}

// Same report of a satellite, whenever it came.
bool SameReport(const SignalReport& a, const SignalReport& b) {
    return a.system == b.system && a.svid == b.svid && a.signal == b.signal &&
           a.talker == b.talker && a.elevation == b.elevation && a.azimuth == b.azimuth &&
           a.snr == b.snr && a.used == b.used;
}

struct SnrSum {
    int count = 0;
    int total = 0;
    std::optional<int> best;

    void Add(std::optional<int> snr) {
        if (snr) {
            ++count;
            total += *snr;
            best = std::max(best.value_or(*snr), *snr);
        }
    }
    [[nodiscard]] SnrFigures Figures() const {
        SnrFigures figures;
        figures.count = count;
        figures.best = best;
        if (count > 0) {
            figures.mean = static_cast<double>(total) / count;
        }
        return figures;
    }
};

} // namespace

Model::Model(TimePoint start) : start_(start) {}

void Model::Reset(TimePoint now) {
    const std::uint64_t generation = generation_;
    *this = Model(now);
    generation_ = generation + 1;
}

Changes Model::Feed(std::span<const std::uint8_t> line, TimePoint now) {
    return Feed(std::string_view(reinterpret_cast<const char*>(line.data()), line.size()), now);
}

Changes Model::Feed(std::string_view line, TimePoint now) {
    changes_ = {};
    Expire(now);
    if (const auto sentence = ReadSentence(line)) {
        lastSentence_ = now;
        Apply(*sentence, now);
    }
    FollowCurrency(now);
    if (changes_.Any()) {
        ++generation_;
    }
    return changes_;
}

Changes Model::Tick(TimePoint now) {
    changes_ = {};
    Expire(now);
    FollowCurrency(now);
    if (changes_.Any()) {
        ++generation_;
    }
    return changes_;
}

void Model::Apply(const Sentence& sentence, TimePoint now) {
    if (sentence.type != SentenceType::GSA) {
        gsaRun_ = false;
    }
    if (sentence.type != SentenceType::GSV) {
        gsvSets_.DropOpen();
    }
    FollowCycle(sentence, now);
    switch (sentence.type) {
    case SentenceType::GGA:
        ApplyGga(sentence, now);
        break;
    case SentenceType::RMC:
        ApplyRmc(sentence, now);
        break;
    case SentenceType::GLL:
        ApplyGll(sentence, now);
        break;
    case SentenceType::VTG:
        ApplyVtg(sentence, now);
        break;
    case SentenceType::ZDA:
        ApplyZda(sentence, now);
        break;
    case SentenceType::GSA:
        ApplyGsa(sentence, now);
        break;
    case SentenceType::GSV:
        ApplyGsv(sentence, now);
        break;
    }
    UpdateFix();
    UpdateDops();
}

// A time tag other than the current cycle's starts a new cycle; sentences without one, or
// with an unreadable one, belong to the current cycle.
void Model::FollowCycle(const Sentence& sentence, TimePoint now) {
    const auto field = TimeFieldOf(sentence.type);
    const auto time = field ? ReadTime(sentence.Field(*field)) : std::nullopt;
    if (!time || time == cycleTag_) {
        return;
    }
    if (cycleStart_ && now > *cycleStart_) {
        cycleIntervals_[1] = cycleIntervals_[0];
        cycleIntervals_[0] = now - *cycleStart_;
        cycleIntervalCount_ = std::min<std::size_t>(cycleIntervalCount_ + 1, 2);
    }
    cycleStart_ = now;
    cycleTag_ = time;
    ++cycle_;
}

// NMEA 0183 GGA: 1 UTC time, 2-3 latitude and N/S, 4-5 longitude and E/W, 6 quality,
// 7 satellites used, 8 HDOP, 9-10 altitude above mean sea level and "M", 11-12 geoid
// separation and "M", 13 age of differential data, 14 reference station.
void Model::ApplyGga(const Sentence& sentence, TimePoint now) {
    SetTime(sentence.Field(1), now);
    Report(ggaHdop_, ReadDop(sentence.Field(8)));
    if (!Counting(gsaDops_)) {
        Reported(Figure::Dop, now);
    }
    if (const auto used = ReadUnsigned(sentence.Field(7), kMaxUsedCount)) {
        Assign(ggaUsed_, std::optional(*used), Change::Satellites);
        ggaUsedRenewed_ = now;
        Reported(Figure::Used, now);
        ScheduleExpiry(now);
    }
    const auto quality = QualityOfGga(sentence.Field(6));
    if (!quality) {
        return;
    }
    Report(ggaQuality_, *quality);
    Reported(Figure::Fix, now);
    if (HasPosition(*quality) &&
        TakePosition(ReadLatitude(sentence.Field(2), sentence.Field(3)),
                     ReadLongitude(sentence.Field(4), sentence.Field(5)), *quality, now)) {
        const auto altitude =
            ReadMetres(sentence.Field(9), sentence.Field(10), kMinAltitude, kMaxAltitude);
        Assign(fix_.altitude, altitude, Change::Position);
        Assign(fix_.geoidSeparation,
               ReadMetres(sentence.Field(11), sentence.Field(12), -kMaxGeoidSeparation,
                          kMaxGeoidSeparation),
               Change::Position);
        Report(ggaAltitude_, altitude.has_value());
        Reported(Figure::Altitude, now);
    }
}

// NMEA 0183 RMC: 1 UTC time, 2 status A/V, 3-4 latitude, 5-6 longitude, 7 speed over ground
// in knots, 8 course over ground in degrees true, 9 date ddmmyy, 10-11 magnetic variation,
// 12 mode indicator (NMEA 2.3), 13 navigational status (NMEA 4.10).
void Model::ApplyRmc(const Sentence& sentence, TimePoint now) {
    SetTime(sentence.Field(1), now);
    SetDate(ReadDdmmyy(sentence.Field(9)));
    const FixQuality quality = ReportFlags(sentence.Field(2), sentence.Field(12), now);
    if (HasPosition(quality) &&
        TakePosition(ReadLatitude(sentence.Field(3), sentence.Field(4)),
                     ReadLongitude(sentence.Field(5), sentence.Field(6)), quality, now)) {
        SetMotion(ReadSpeed(sentence.Field(7), kMetresPerSecondPerKnot),
                  ReadCourse(sentence.Field(8)), now);
    }
}

// NMEA 0183 GLL: 1-2 latitude, 3-4 longitude, 5 UTC time, 6 status A/V, 7 mode indicator
// (NMEA 2.3).
void Model::ApplyGll(const Sentence& sentence, TimePoint now) {
    SetTime(sentence.Field(5), now);
    const FixQuality quality = ReportFlags(sentence.Field(6), sentence.Field(7), now);
    if (HasPosition(quality)) {
        TakePosition(ReadLatitude(sentence.Field(1), sentence.Field(2)),
                     ReadLongitude(sentence.Field(3), sentence.Field(4)), quality, now);
    }
}

// An RMC or GLL with a mode indicator reports to the mode source, one without to the status
// source; gives what this sentence's flags say, None when they say nothing.
FixQuality Model::ReportFlags(std::string_view valid, std::string_view mode, TimePoint now) {
    const bool hasMode = QualityOfMode(mode).has_value();
    const auto quality = hasMode ? QualityOfFlags(valid, mode) : QualityOfStatus(valid);
    if (!quality) {
        return FixQuality::None;
    }
    Report(hasMode ? modeQuality_ : statusQuality_, *quality);
    Reported(Figure::Fix, now);
    return *quality;
}

// NMEA 0183 VTG: 1-2 course over ground and "T" (true), 3-4 course and "M" (magnetic), 5-6
// speed and "N" (knots), 7-8 speed and "K" (km/h), 9 mode indicator (NMEA 2.3). Receivers
// before NMEA 2.0 leave out the unit letters; their layout is not read. A VTG of mode N, or
// one without speed and course as receivers send without a fix, leaves the last motion.
void Model::ApplyVtg(const Sentence& sentence, TimePoint now) {
    const std::string_view trueMark = sentence.Field(2);
    const auto mode = QualityOfMode(sentence.Field(9));
    if ((trueMark != "T" && !trueMark.empty()) || (mode && !HasPosition(*mode))) {
        return;
    }
    const auto speed = sentence.Field(5).empty()
                           ? ReadSpeed(sentence.Field(7), kMetresPerSecondPerKmh)
                           : ReadSpeed(sentence.Field(5), kMetresPerSecondPerKnot);
    const auto course = ReadCourse(sentence.Field(1));
    if (speed || course) {
        SetMotion(speed, course, now);
    }
}

// NMEA 0183 ZDA: 1 UTC time, 2 day, 3 month, 4 year (four digits), 5-6 local zone hours and
// minutes.
void Model::ApplyZda(const Sentence& sentence, TimePoint now) {
    constexpr int kMaxYear = 9999;
    SetTime(sentence.Field(1), now);
    const auto day = ReadUnsigned(sentence.Field(2), 31);
    const auto month = ReadUnsigned(sentence.Field(3), 12);
    const auto year =
        sentence.Field(4).size() == 4 ? ReadUnsigned(sentence.Field(4), kMaxYear) : std::nullopt;
    std::optional<std::chrono::year_month_day> date;
    if (day && month && year) {
        date = std::chrono::year_month_day{std::chrono::year{*year},
                                           std::chrono::month{static_cast<unsigned>(*month)},
                                           std::chrono::day{static_cast<unsigned>(*day)}};
    }
    SetDate(date && date->ok() ? date : std::nullopt);
}

// NMEA 0183 GSA: 1 selection mode M/A, 2 fix mode 1 none, 2 2D, 3 3D, 3-14 numbers of the
// satellites used, 15 PDOP, 16 HDOP, 17 VDOP, 18 system id (NMEA 4.10). Receivers that use
// more than 12 satellites list them on after field 14; some add a fourth DOP after VDOP. A
// GSA of fewer fields (some send "$GPGSA,A,1,,,," without a fix) gives only its fix mode.
void Model::ApplyGsa(const Sentence& sentence, TimePoint now) {
    constexpr std::size_t kFirstSatelliteField = 3;
    constexpr std::size_t kSatelliteFields = 12;
    constexpr std::size_t kDops = 3;
    constexpr int kMaxSatelliteNumber = 999;

    if (const auto dimension = DimensionOfGsaMode(sentence.Field(2))) {
        Report(gsaDimension_, *dimension);
        Reported(Figure::Fix, now);
    }
    std::size_t dops = kFirstSatelliteField + kSatelliteFields;
    if (sentence.count < dops + kDops) {
        return;
    }
    bool twelveFilled = true;
    for (std::size_t field = kFirstSatelliteField; field < dops; ++field) {
        twelveFilled = twelveFilled && !sentence.Field(field).empty();
    }
    while (twelveFilled && dops + kDops < sentence.count &&
           ReadUnsigned(sentence.Field(dops), kMaxSatelliteNumber)) {
        ++dops;
    }
    Report(gsaDops_, Dops{ReadDop(sentence.Field(dops)), ReadDop(sentence.Field(dops + 1)),
                          ReadDop(sentence.Field(dops + 2))});
    Reported(Figure::Dop, now);

    std::optional<Numbering> numbering = NumberingOfTalker(sentence.talker);
    std::optional<System> about =
        sentence.talker == Talker::GP ? std::optional(System::Gps) : SystemOfNumbering(*numbering);
    if (const auto systemId = ReadSystemId(sentence.Field(dops + kDops))) {
        numbering = NumberingOfSystemId(*systemId);
        about = numbering == Numbering::Shared ? std::optional(System::Gps)
                : numbering                    ? SystemOfNumbering(*numbering)
                                               : std::nullopt;
    }
    if (!numbering) {
        return;
    }
    std::array<SatelliteId, Sentence::kMaxFields> listed;
    std::size_t count = 0;
    SystemSet scope;
    for (std::size_t field = kFirstSatelliteField; field < dops; ++field) {
        const auto number = ReadUnsigned(sentence.Field(field), kMaxSatelliteNumber);
        if (const auto id = number ? IdentifySatellite(*number, *numbering) : std::nullopt) {
            listed[count++] = *id;
            scope.set(IndexOf(id->system));
        }
    }
    if (about) {
        scope.set(IndexOf(*about));
    } else if (count == 0) {
        scope.set();
    }
    MarkUsed(scope, std::span(listed.data(), count), now);
}

void Model::ApplyGsv(const Sentence& sentence, TimePoint now) {
    if (const auto set = gsvSets_.Add(sentence, now)) {
        ReplaceSet(*set);
    }
}

void Model::UpdateFix() {
    const FixDecision decision = DecideFix(
        FixReports{Counting(ggaQuality_), Counting(modeQuality_), Counting(statusQuality_),
                   Counting(gsaDimension_), Counting(ggaAltitude_)});
    Assign(fix_.dimension, decision.dimension, Change::Fix);
    Assign(fix_.quality, decision.quality, Change::Fix);
}

// GSA's DOPs while a GSA of this or the previous cycle told them, else GGA's HDOP; with
// neither, the last DOPs stay and age.
void Model::UpdateDops() {
    Dops dops;
    DopSource source = DopSource::Gsa;
    if (const auto gsa = Counting(gsaDops_)) {
        dops = *gsa;
    } else if (const auto gga = Counting(ggaHdop_)) {
        dops.hdop = *gga;
        source = DopSource::Gga;
    } else {
        return;
    }
    Assign(fix_.pdop, dops.pdop, Change::Dop);
    Assign(fix_.hdop, dops.hdop, Change::Dop);
    Assign(fix_.vdop, dops.vdop, Change::Dop);
    Assign(fix_.dopSource, source, Change::Dop);
}

void Model::SetTime(std::string_view field, TimePoint now) {
    const auto time = ReadTime(field);
    Assign(fix_.time, time, Change::Time);
    Reported(Figure::Time, now);
    if (time && dateBase_ && dateBaseTime_ && TimeOfDay(*time) < TimeOfDay(*dateBaseTime_)) {
        dateBase_ = std::chrono::sys_days(*dateBase_) + std::chrono::days(1);
        Assign(fix_.date, dateBase_, Change::Time);
    }
    dateBaseTime_ = time;
}

// Called after SetTime: the date goes with the time of day of the same sentence.
void Model::SetDate(std::optional<std::chrono::year_month_day> date) {
    dateBase_ = date;
    Assign(fix_.date, date, Change::Time);
}

void Model::SetMotion(std::optional<double> speed, std::optional<double> course, TimePoint now) {
    Assign(fix_.speed, speed, Change::Motion);
    Assign(fix_.course, course, Change::Motion);
    Reported(Figure::Motion, now);
}

bool Model::TakePosition(std::optional<double> latitude, std::optional<double> longitude,
                         FixQuality quality, TimePoint now) {
    if (!latitude || !longitude) {
        return false;
    }
    Assign(fix_.latitude, latitude, Change::Position);
    Assign(fix_.longitude, longitude, Change::Position);
    Reported(Figure::Position, now);
    lastPosition_ = now;
    if (!firstFix_ && quality != FixQuality::DeadReckoning) {
        firstFix_ = now;
        changes_.Add(Change::Fix);
    }
    return true;
}

std::optional<TimePoint> Model::ReportedAt(Figure figure) const {
    return reportedAt_[static_cast<std::size_t>(figure)];
}

bool Model::IsCurrent(Figure figure, TimePoint now) const {
    const auto reported = ReportedAt(figure);
    if (!reported || now - *reported > StaleAfter()) {
        return false;
    }
    switch (figure) {
    case Figure::Position:
    case Figure::Altitude:
    case Figure::Motion:
        return fix_.dimension != FixDimension::NoFix && IsCurrent(Figure::Fix, now);
    case Figure::Time:
    case Figure::Fix:
    case Figure::Dop:
    case Figure::Used:
        break;
    }
    return true;
}

Clock::duration Model::CyclePeriod() const {
    switch (cycleIntervalCount_) {
    case 0:
        return kDefaultCyclePeriod;
    case 1:
        return cycleIntervals_[0];
    default:
        return std::min(cycleIntervals_[0], cycleIntervals_[1]);
    }
}

Clock::duration Model::StaleAfter() const {
    return std::max<Clock::duration>(CyclePeriod() * kStaleCycles, kMinStaleAfter);
}

Model::FigureSet Model::CurrentFigures(TimePoint now) const {
    FigureSet current;
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
        current.set(figure, IsCurrent(static_cast<Figure>(figure), now));
    }
    return current;
}

// A figure that became current or stale is a change of what shows it.
void Model::FollowCurrency(TimePoint now) {
    const FigureSet current = CurrentFigures(now);
    const FigureSet turned = current ^ current_;
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
        if (turned.test(figure)) {
            changes_.Add(ChangeOf(static_cast<Figure>(figure)));
        }
    }
    current_ = current;
}

// The first GSA of a run clears the marks of each system it is about; the others of the run
// add to them.
void Model::MarkUsed(SystemSet scope, std::span<const SatelliteId> listed, TimePoint now) {
    if (!gsaRun_) {
        gsaRun_ = true;
        coveredInRun_.reset();
    }
    const std::array<UsedMarks, kSystemCount> before = used_;
    for (std::size_t system = 0; system < kSystemCount; ++system) {
        if (scope.test(system)) {
            if (!coveredInRun_.test(system)) {
                used_[system].reset();
                coveredInRun_.set(system);
            }
            usedRenewed_[system] = now;
        }
    }
    for (const SatelliteId& id : listed) {
        used_[IndexOf(id.system)].set(id.svid);
    }
    const bool wereKnown = gsaLists_;
    gsaLists_ = true;
    gsaListsRenewed_ = now;
    Reported(Figure::Used, now);
    ScheduleExpiry(now);
    if (used_ != before || !wereKnown) {
        changes_.Add(Change::Satellites);
        ApplyUsedMarks();
    }
}

std::optional<bool> Model::IsUsed(const SignalReport& signal) const {
    if (!gsaLists_) {
        return std::nullopt;
    }
    return used_[IndexOf(signal.system)].test(signal.svid);
}

void Model::ApplyUsedMarks() {
    for (SignalReport& signal : std::span(signals_.data(), signalCount_)) {
        signal.used = IsUsed(signal);
    }
}

void Model::ReplaceSet(GsvSets::CompleteSet set) {
    std::sort(set.satellites.begin(), set.satellites.end(), SignalOrder);
    for (SignalReport& signal : set.satellites) {
        signal.used = IsUsed(signal);
    }
    const TimePoint now = set.completed;
    if (SameAsStored(set)) {
        for (SignalReport& stored : std::span(signals_.data(), signalCount_)) {
            if (stored.talker == set.talker && stored.signal == set.signal) {
                stored.seen = now;
            }
        }
    } else {
        RemoveSet(set.talker, set.signal);
        AppendSet(set);
        std::sort(signals_.begin(), signals_.begin() + signalCount_, SignalOrder);
        changes_.Add(Change::Satellites);
    }
    if (!set.satellites.empty()) {
        ScheduleExpiry(now);
    }
}

bool Model::SameAsStored(const GsvSets::CompleteSet& set) const {
    std::size_t matched = 0;
    for (const SignalReport& stored : std::span(signals_.data(), signalCount_)) {
        if (stored.talker != set.talker || stored.signal != set.signal) {
            continue;
        }
        if (matched == set.satellites.size() || !SameReport(stored, set.satellites[matched])) {
            return false;
        }
        ++matched;
    }
    return matched == set.satellites.size();
}

void Model::RemoveSet(Talker talker, std::uint8_t signal) {
    const auto end = std::remove_if(
        signals_.begin(), signals_.begin() + signalCount_,
        [&](const SignalReport& s) { return s.talker == talker && s.signal == signal; });
    signalCount_ = static_cast<std::size_t>(end - signals_.begin());
}

// Keeps at most kMaxSatellitesPerSystem of each system; the rest of the set is dropped.
void Model::AppendSet(const GsvSets::CompleteSet& set) {
    std::array<std::size_t, kSystemCount> perSystem{};
    for (const SignalReport& stored : std::span(signals_.data(), signalCount_)) {
        ++perSystem[IndexOf(stored.system)];
    }
    for (const SignalReport& signal : set.satellites) {
        std::size_t& count = perSystem[IndexOf(signal.system)];
        if (count < kMaxSatellitesPerSystem && signalCount_ < kMaxSatellites) {
            signals_[signalCount_++] = signal;
            ++count;
        }
    }
}

void Model::Expire(TimePoint now) {
    if (now <= nextExpiry_) {
        return;
    }
    const auto expired = [&](TimePoint seen) { return now - seen > kSatelliteLifetime; };
    const auto end = std::remove_if(signals_.begin(), signals_.begin() + signalCount_,
                                    [&](const SignalReport& s) { return expired(s.seen); });
    const auto kept = static_cast<std::size_t>(end - signals_.begin());
    if (kept != signalCount_) {
        signalCount_ = kept;
        changes_.Add(Change::Satellites);
    }
    bool marksChanged = false;
    for (std::size_t system = 0; system < kSystemCount; ++system) {
        if (used_[system].any() && expired(usedRenewed_[system])) {
            used_[system].reset();
            marksChanged = true;
        }
    }
    if (ggaUsed_ && expired(ggaUsedRenewed_)) {
        ggaUsed_.reset();
        changes_.Add(Change::Satellites);
    }
    if (gsaLists_ && expired(gsaListsRenewed_)) {
        gsaLists_ = false;
        marksChanged = true;
    }
    if (marksChanged) {
        changes_.Add(Change::Satellites);
        ApplyUsedMarks();
    }
    RescheduleExpiry();
}

// Keeps nextExpiry_ at or before the earliest time anything can age out.
void Model::ScheduleExpiry(TimePoint renewed) {
    if (renewed <= TimePoint::max() - kSatelliteLifetime) {
        nextExpiry_ = std::min(nextExpiry_, renewed + kSatelliteLifetime);
    }
}

void Model::RescheduleExpiry() {
    nextExpiry_ = TimePoint::max();
    for (const SignalReport& signal : std::span(signals_.data(), signalCount_)) {
        ScheduleExpiry(signal.seen);
    }
    for (std::size_t system = 0; system < kSystemCount; ++system) {
        if (used_[system].any()) {
            ScheduleExpiry(usedRenewed_[system]);
        }
    }
    if (gsaLists_) {
        ScheduleExpiry(gsaListsRenewed_);
    }
    if (ggaUsed_) {
        ScheduleExpiry(ggaUsedRenewed_);
    }
}

Summary Model::Summarize(TimePoint now) const {
    Summary summary;
    summary.dimension = fix_.dimension;
    summary.quality = fix_.quality;
    summary.pdop = fix_.pdop;
    summary.hdop = fix_.hdop;
    summary.vdop = fix_.vdop;
    summary.timeToFirstFix = TimeToFirstFix();
    summary.fixAge = FixAge(now);
    if (gsaLists_) {
        summary.used = 0;
        for (std::size_t system = 0; system < kSystemCount; ++system) {
            const int used = static_cast<int>(used_[system].count());
            summary.systems[system].used = used;
            *summary.used += used;
        }
    } else {
        summary.used = ggaUsed_;
    }
    SnrSum inView;
    SnrSum used;
    const std::span<const SignalReport> signals = Signals();
    for (std::size_t first = 0; first < signals.size();) {
        const SignalReport& signal = signals[first];
        std::optional<int> best;
        std::size_t next = first;
        for (; next < signals.size() && signals[next].system == signal.system &&
               signals[next].svid == signal.svid;
             ++next) {
            if (signals[next].snr) {
                best = std::max(best.value_or(0), *signals[next].snr);
            }
        }
        ++summary.systems[IndexOf(signal.system)].inView;
        ++summary.inView;
        inView.Add(best);
        if (signal.used == true) {
            used.Add(best);
        }
        first = next;
    }
    summary.inViewSnr = inView.Figures();
    summary.usedSnr = used.Figures();
    return summary;
}

std::optional<std::chrono::milliseconds> Model::FixAge(TimePoint now) const {
    if (!lastPosition_) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastPosition_);
}

std::optional<std::chrono::milliseconds> Model::TimeToFirstFix() const {
    if (!firstFix_) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(*firstFix_ - start_);
}

} // namespace kelvora::gnss
