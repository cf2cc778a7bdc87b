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

constexpr int kMaxSystemId = 15; // NMEA 4.10: one hexadecimal digit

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

bool SatelliteOrder(const Satellite& a, const Satellite& b) {
    return std::tie(a.system, a.svid, a.signal, a.talker) <
           std::tie(b.system, b.svid, b.signal, b.talker);
}

// Same report of a satellite, whenever it came.
bool SameReport(const Satellite& a, const Satellite& b) {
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
        Apply(*sentence, now);
    }
    if (changes_.Any()) {
        ++generation_;
    }
    return changes_;
}

Changes Model::Tick(TimePoint now) {
    changes_ = {};
    Expire(now);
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
        ApplyVtg(sentence);
        break;
    case SentenceType::ZDA:
        ApplyZda(sentence);
        break;
    case SentenceType::GSA:
        ApplyGsa(sentence, now);
        break;
    case SentenceType::GSV:
        ApplyGsv(sentence, now);
        break;
    }
}

// NMEA 0183 GGA: 1 UTC time, 2-3 latitude and N/S, 4-5 longitude and E/W, 6 quality,
// 7 satellites used, 8 HDOP, 9-10 altitude above mean sea level and "M", 11-12 geoid
// separation and "M", 13 age of differential data, 14 reference station.
void Model::ApplyGga(const Sentence& sentence, TimePoint now) {
    SetTime(sentence.Field(1));
    SetDop(fix_.hdop, sentence.Field(8));
    const auto status = StatusOfGgaQuality(sentence.Field(6));
    SetStatus(status);
    if (status && *status != FixStatus::NoFix &&
        TakePosition(ReadLatitude(sentence.Field(2), sentence.Field(3)),
                     ReadLongitude(sentence.Field(4), sentence.Field(5)), *status, now)) {
        const auto altitude =
            ReadMetres(sentence.Field(9), sentence.Field(10), kMinAltitude, kMaxAltitude);
        Assign(fix_.altitude, altitude, Change::Position);
        Assign(fix_.geoidSeparation,
               ReadMetres(sentence.Field(11), sentence.Field(12), -kMaxGeoidSeparation,
                          kMaxGeoidSeparation),
               Change::Position);
        if (!gsaSeen_) {
            dimension_ = altitude ? FixDimension::ThreeD : FixDimension::TwoD;
        }
    }
    UpdateKind();
}

// NMEA 0183 RMC: 1 UTC time, 2 status A/V, 3-4 latitude, 5-6 longitude, 7 speed over ground
// in knots, 8 course over ground in degrees true, 9 date ddmmyy, 10-11 magnetic variation,
// 12 mode indicator (NMEA 2.3), 13 navigational status (NMEA 4.10).
void Model::ApplyRmc(const Sentence& sentence, TimePoint now) {
    SetTime(sentence.Field(1));
    Assign(fix_.date, ReadDdmmyy(sentence.Field(9)), Change::Time);
    const auto status = StatusOfFlags(sentence.Field(2), sentence.Field(12));
    SetStatus(status);
    if (status && *status != FixStatus::NoFix &&
        TakePosition(ReadLatitude(sentence.Field(3), sentence.Field(4)),
                     ReadLongitude(sentence.Field(5), sentence.Field(6)), *status, now)) {
        SetMotion(ReadSpeed(sentence.Field(7), kMetresPerSecondPerKnot),
                  ReadCourse(sentence.Field(8)));
    }
    UpdateKind();
}

// NMEA 0183 GLL: 1-2 latitude, 3-4 longitude, 5 UTC time, 6 status A/V, 7 mode indicator
// (NMEA 2.3).
void Model::ApplyGll(const Sentence& sentence, TimePoint now) {
    SetTime(sentence.Field(5));
    const auto status = StatusOfFlags(sentence.Field(6), sentence.Field(7));
    SetStatus(status);
    if (status && *status != FixStatus::NoFix) {
        TakePosition(ReadLatitude(sentence.Field(1), sentence.Field(2)),
                     ReadLongitude(sentence.Field(3), sentence.Field(4)), *status, now);
    }
    UpdateKind();
}

// NMEA 0183 VTG: 1-2 course over ground and "T" (true), 3-4 course and "M" (magnetic), 5-6
// speed and "N" (knots), 7-8 speed and "K" (km/h), 9 mode indicator (NMEA 2.3). Receivers
// before NMEA 2.0 leave out the unit letters; their layout is not read. A VTG of mode N, or
// one without speed and course as receivers send without a fix, leaves the last motion.
void Model::ApplyVtg(const Sentence& sentence) {
    const std::string_view trueMark = sentence.Field(2);
    const auto mode = StatusOfMode(sentence.Field(9));
    if ((trueMark != "T" && !trueMark.empty()) || mode == FixStatus::NoFix) {
        return;
    }
    const auto speed = sentence.Field(5).empty()
                           ? ReadSpeed(sentence.Field(7), kMetresPerSecondPerKmh)
                           : ReadSpeed(sentence.Field(5), kMetresPerSecondPerKnot);
    const auto course = ReadCourse(sentence.Field(1));
    if (speed || course) {
        SetMotion(speed, course);
    }
}

// NMEA 0183 ZDA: 1 UTC time, 2 day, 3 month, 4 year (four digits), 5-6 local zone hours and
// minutes.
void Model::ApplyZda(const Sentence& sentence) {
    constexpr int kMaxYear = 9999;
    SetTime(sentence.Field(1));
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
    Assign(fix_.date, date && date->ok() ? date : std::nullopt, Change::Time);
}

// NMEA 0183 GSA: 1 selection mode M/A, 2 fix mode 1 none, 2 2D, 3 3D, 3-14 numbers of the
// satellites used, 15 PDOP, 16 HDOP, 17 VDOP, 18 system id (NMEA 4.10). Some receivers
// list more than 12 satellites; the DOPs are then the last three fields. A GSA of fewer
// fields (some send "$GPGSA,A,1,,,," without a fix) gives only its fix mode.
void Model::ApplyGsa(const Sentence& sentence, TimePoint now) {
    constexpr std::size_t kFields = 18;
    constexpr std::size_t kFieldsWithSystemId = 19;
    constexpr std::size_t kFirstSatelliteField = 3;
    constexpr int kMaxSatelliteNumber = 999;

    gsaSeen_ = true;
    if (const auto dimension = DimensionOfGsaMode(sentence.Field(2))) {
        dimension_ = dimension;
    }
    UpdateKind();
    if (sentence.count < kFields) {
        return;
    }
    const bool hasSystemId = sentence.count == kFieldsWithSystemId;
    const std::size_t dopEnd = hasSystemId ? kFields : sentence.count;
    SetDop(fix_.pdop, sentence.Field(dopEnd - 3));
    SetDop(fix_.hdop, sentence.Field(dopEnd - 2));
    SetDop(fix_.vdop, sentence.Field(dopEnd - 1));

    std::optional<Numbering> numbering = NumberingOfTalker(sentence.talker);
    std::optional<System> about =
        sentence.talker == Talker::GP ? std::optional(System::Gps) : SystemOfNumbering(*numbering);
    if (hasSystemId && !sentence.Field(kFields).empty()) {
        const auto systemId = ReadUnsigned(sentence.Field(kFields), kMaxSystemId);
        numbering = NumberingOfSystemId(systemId.value_or(0));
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
    for (std::size_t field = kFirstSatelliteField; field + 3 < dopEnd; ++field) {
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

void Model::SetTime(std::string_view field) {
    Assign(fix_.time, ReadTime(field), Change::Time);
}

void Model::SetDop(std::optional<double>& dop, std::string_view field) {
    const auto value = ReadDecimal(field);
    Assign(dop, value && *value > 0.0 && *value < kMaxDop ? value : std::nullopt, Change::Dop);
}

void Model::SetMotion(std::optional<double> speed, std::optional<double> course) {
    Assign(fix_.speed, speed, Change::Motion);
    Assign(fix_.course, course, Change::Motion);
}

bool Model::TakePosition(std::optional<double> latitude, std::optional<double> longitude,
                         FixStatus status, TimePoint now) {
    if (!latitude || !longitude) {
        return false;
    }
    Assign(fix_.latitude, latitude, Change::Position);
    Assign(fix_.longitude, longitude, Change::Position);
    lastPosition_ = now;
    if (!firstFix_ && status != FixStatus::DeadReckoning) {
        firstFix_ = now;
        changes_.Add(Change::Fix);
    }
    return true;
}

void Model::SetStatus(std::optional<FixStatus> status) {
    if (status) {
        status_ = status;
    }
}

void Model::UpdateKind() {
    const FixKind kind = KindOf(status_, dimension_);
    Assign(fix_.kind, kind, Change::Fix);
    Assign(fix_.dimension, DimensionOf(kind, dimension_), Change::Fix);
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
    ScheduleExpiry(now);
    if (used_ != before) {
        changes_.Add(Change::Satellites);
        ApplyUsedMarks();
    }
}

bool Model::IsUsed(const Satellite& satellite) const {
    return used_[IndexOf(satellite.system)].test(satellite.svid);
}

void Model::ApplyUsedMarks() {
    for (Satellite& satellite : std::span(satellites_.data(), satelliteCount_)) {
        satellite.used = IsUsed(satellite);
    }
}

void Model::ReplaceSet(GsvSets::CompleteSet set) {
    std::sort(set.satellites.begin(), set.satellites.end(), SatelliteOrder);
    for (Satellite& satellite : set.satellites) {
        satellite.used = IsUsed(satellite);
    }
    const TimePoint now = set.completed;
    if (SameAsStored(set)) {
        for (Satellite& stored : std::span(satellites_.data(), satelliteCount_)) {
            if (stored.talker == set.talker && stored.signal == set.signal) {
                stored.seen = now;
            }
        }
    } else {
        RemoveSet(set.talker, set.signal);
        AppendSet(set);
        std::sort(satellites_.begin(), satellites_.begin() + satelliteCount_, SatelliteOrder);
        changes_.Add(Change::Satellites);
    }
    if (!set.satellites.empty()) {
        ScheduleExpiry(now);
    }
}

bool Model::SameAsStored(const GsvSets::CompleteSet& set) const {
    std::size_t matched = 0;
    for (const Satellite& stored : std::span(satellites_.data(), satelliteCount_)) {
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
        satellites_.begin(), satellites_.begin() + satelliteCount_,
        [&](const Satellite& s) { return s.talker == talker && s.signal == signal; });
    satelliteCount_ = static_cast<std::size_t>(end - satellites_.begin());
}

// Keeps at most kMaxSatellitesPerSystem of each system; the rest of the set is dropped.
void Model::AppendSet(const GsvSets::CompleteSet& set) {
    std::array<std::size_t, kSystemCount> perSystem{};
    for (const Satellite& stored : std::span(satellites_.data(), satelliteCount_)) {
        ++perSystem[IndexOf(stored.system)];
    }
    for (const Satellite& satellite : set.satellites) {
        std::size_t& count = perSystem[IndexOf(satellite.system)];
        if (count < kMaxSatellitesPerSystem && satelliteCount_ < kMaxSatellites) {
            satellites_[satelliteCount_++] = satellite;
            ++count;
        }
    }
}

void Model::Expire(TimePoint now) {
    if (now <= nextExpiry_) {
        return;
    }
    const auto expired = [&](TimePoint seen) { return now - seen > kSatelliteLifetime; };
    const auto end = std::remove_if(satellites_.begin(), satellites_.begin() + satelliteCount_,
                                    [&](const Satellite& s) { return expired(s.seen); });
    const auto kept = static_cast<std::size_t>(end - satellites_.begin());
    if (kept != satelliteCount_) {
        satelliteCount_ = kept;
        changes_.Add(Change::Satellites);
    }
    for (std::size_t system = 0; system < kSystemCount; ++system) {
        if (used_[system].any() && expired(usedRenewed_[system])) {
            used_[system].reset();
            changes_.Add(Change::Satellites);
            ApplyUsedMarks();
        }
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
    for (const Satellite& satellite : std::span(satellites_.data(), satelliteCount_)) {
        ScheduleExpiry(satellite.seen);
    }
    for (std::size_t system = 0; system < kSystemCount; ++system) {
        if (used_[system].any()) {
            ScheduleExpiry(usedRenewed_[system]);
        }
    }
}

Summary Model::Summarize(TimePoint now) const {
    Summary summary;
    summary.kind = fix_.kind;
    summary.dimension = fix_.dimension;
    summary.pdop = fix_.pdop;
    summary.hdop = fix_.hdop;
    summary.vdop = fix_.vdop;
    summary.timeToFirstFix = TimeToFirstFix();
    summary.fixAge = FixAge(now);
    for (std::size_t system = 0; system < kSystemCount; ++system) {
        summary.systems[system].used = static_cast<int>(used_[system].count());
        summary.used += summary.systems[system].used;
    }
    SnrSum inView;
    SnrSum used;
    const std::span<const Satellite> satellites = Satellites();
    for (std::size_t first = 0; first < satellites.size();) {
        const Satellite& satellite = satellites[first];
        std::optional<int> best;
        std::size_t next = first;
        for (; next < satellites.size() && satellites[next].system == satellite.system &&
               satellites[next].svid == satellite.svid;
             ++next) {
            if (satellites[next].snr) {
                best = std::max(best.value_or(0), *satellites[next].snr);
            }
        }
        ++summary.systems[IndexOf(satellite.system)].inView;
        ++summary.inView;
        inView.Add(best);
        if (satellite.used) {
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
