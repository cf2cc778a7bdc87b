/*
 * Takes in one port's raw bytes and keeps running counts and receiver status, from which a
 * snapshot of figures can be drawn at any moment. Feed() passes each byte through the splitter and
 * hands completed units to HandleLine() or HandleFrame(), which update the shared status model and
 * the counters. Lines, like Tick(), also drive the history recorder and a running TTFF trial, so
 * those advance while the port is silent as long as Tick() is called. SampledFigures() reads this
 * state without changing it, and Figures() adds what has to be worked out from the whole history.
 */
#include "port_reception.h"

#include "country.h"
#include "rds_charset.h"
#include "rds_group.h"
#include "receiver_frame.h"
#include "status_text.h"

#include <algorithm>
#include <cmath>

namespace kelvora::check {
namespace {

// The group rate counts the groups of the last five seconds, from the first group on, over at
// least a second: it is right once the first group is a second old, and zero once five seconds
// passed without any group.
constexpr std::chrono::seconds kMinGroupSpan{1};
constexpr std::chrono::seconds kGroupWindow{5};

// Trailing spaces are padding in the fixed-length RDS texts.
std::string TrimmedUtf8(std::span<const std::uint8_t> bytes) {
    // Trimming works on the raw bytes, before conversion, because kSpace is compared with single
    // received bytes. A text of nothing but spaces ends up empty.
    std::size_t length = bytes.size();
    while (length > 0 && bytes[length - 1] == rds::kSpace)
        --length;
    return rds::BytesToUtf8(bytes.first(length));
}

// A missing time becomes an unknown value whose text carries the reason; a present one becomes its
// count of milliseconds with no text.
FigureValue KnownOr(const std::optional<std::chrono::milliseconds>& time, const char* unknown) {
    if (!time)
        return {false, 0.0, unknown};
    return {true, static_cast<double>(time->count()), {}};
}

// The station's reception quality; unknown, saying why, until measured. The share is rounded to
// tenths of a percent, as the reports write it.
RdsQualityFigures RdsQualityFiguresOf(const rds::ReceptionQuality& quality, TimePoint now) {
    // Without a start time nothing has been measured, so all five figures share one reason.
    if (!quality.Since()) {
        const FigureValue none{false, 0.0, "unknown (no RDS station yet)"};
        return {none, none, none, none, none};
    }
    RdsQualityFigures q;
    // Rounding keeps three decimals of the fraction: 0.98765 becomes 988 / 1000 = 0.988, which is
    // 98.8 %.
    if (const std::optional<double> share = quality.Share(now))
        q.share = {true, std::round(*share * 1000.0) / 1000.0, {}};
    else
        q.share.text = "unknown (less than " + std::to_string(rds::kQualityWindow.count()) +
                       " s of the RDS station)";
    q.psTime = KnownOr(quality.PsTime(), "unknown (PS incomplete)");
    q.radioTextTime = KnownOr(quality.RadioTextTime(), "unknown (RadioText incomplete)");
    // The two counts are known as soon as there is a station, so 0 here is a real result, unlike
    // the times above.
    q.repeats = {true, static_cast<double>(quality.Repeats()), {}};
    q.outOfSequence = {true, static_cast<double>(quality.OutOfSequence()), {}};
    return q;
}

// The figures of the groups beyond basic tuning and RadioText, as the window words them.
void FillStationFigures(PortFigures& f, const rds::Model& rds) {
    f.ecc = rds.Ecc();
    // Reads f.pi, so the caller must have set it already. A code pair without a name leaves the
    // country unset rather than empty.
    if (f.pi && f.ecc && !rds::CountryName(*f.pi, *f.ecc).empty())
        f.country = std::string(rds::CountryName(*f.pi, *f.ecc));
    if (rds.Ptyn().Known())
        f.ptyn = PtynText(rds.Ptyn());
    if (rds.LongPs().Complete())
        f.longPs = LongPsText(rds.LongPs());
    if (const auto title = rds.RtPlusItem(rds::kRtPlusTitle))
        f.rtTitle = TrimmedUtf8(*title);
    if (const auto artist = rds.RtPlusItem(rds::kRtPlusArtist))
        f.rtArtist = TrimmedUtf8(*artist);
    f.otherNetworks = rds.OtherNetworks().size();
}

} // namespace

// Part seconds round up and the spare tenth is a whole-number division: 90 minutes give 5400 + 540
// = 5940 records, while one minute gives 66 and is raised to 600.
std::size_t HistoryCapacityFor(std::chrono::milliseconds duration) {
    const auto seconds =
        static_cast<std::size_t>(std::chrono::ceil<std::chrono::seconds>(duration).count());
    const std::size_t wanted = seconds + seconds / 10;
    return std::clamp(wanted, kMinHistoryCycles, history::History::kDayAtOneHertz);
}

namespace {

TtffTrialFigures TtffTrialFiguresOf(const history::TtffTrials& trials) {
    TtffTrialFigures t;
    // A trial with neither of these outcomes adds to neither count but still sets run, so finished
    // and timeouts may sum to less than the number of trials.
    for (const history::Trial& trial : trials.Trials()) {
        t.finished += trial.outcome == history::Trial::Outcome::Fixed ? 1U : 0U;
        t.timeouts += trial.outcome == history::Trial::Outcome::TimedOut ? 1U : 0U;
    }
    t.run = !trials.Trials().empty();
    t.threeD = trials.FiguresOf(gnss::FixDimension::ThreeD);
    t.twoD = trials.FiguresOf(gnss::FixDimension::TwoD);
    return t;
}

} // namespace

// Members are initialised in the order the class declares them, so history_ must stay declared
// before recorder_, which is built from *history_.
PortReception::PortReception(TimePoint opened, const RunRecording& recording)
    : opened_(opened), status_(opened), reference_(recording.reference),
      history_(std::make_unique<history::History>(recording.historyCycles)), recorder_(*history_),
      trials_(recording.ttffTimeout) {
    ResetBuffers(splitter_);
    status_.Reset(opened);
}

// The splitter keeps unfinished units between calls, so a read may end anywhere. Units completed
// by the same call all get the same time.
void PortReception::Feed(std::span<const std::uint8_t> bytes, TimePoint now) {
    bytes_ += bytes.size();
    // Byte by byte, each followed by the line-end test, as the window's reader splits.
    for (std::uint8_t b : bytes) {
        const RouteResult routed = RouteByte(splitter_, b);
        // HandleFrame() reads straight from the splitter's buffer, so the length may be cleared
        // only after it returns; the same goes for HandleLine() below.
        if (routed == RouteResult::FrameComplete) {
            HandleFrame(now);
            splitter_.FrameLength = 0;
        }
        // A line or frame that outgrew the buffer is dropped by the splitter, but counted.
        if (routed == RouteResult::LineDropped) {
            ++lines_;
            ++invalid_;
        }
        if (routed == RouteResult::FrameDropped) {
            ++frames_;
            ++framesInvalid_;
        }
        if (LineComplete(splitter_)) {
            HandleLine(now);
            splitter_.NmeaLength = 0;
        }
    }
}

void PortReception::HandleLine(TimePoint now) {
    const std::span<const std::uint8_t> line(splitter_.NmeaBuffer.data(),
                                             static_cast<std::size_t>(splitter_.NmeaLength));
    ++lines_;
    // Read before the line is fed, so that comparing afterwards shows whether this very line began
    // a reporting cycle. CycleBegan() then runs before CountLine(), so the sentence that opens a
    // cycle is counted after that cycle was announced.
    const std::uint32_t cycles = status_.Gnss().CyclesBegun();
    status_.FeedNmeaLine(line, now);
    recorder_.Observe(status_.Gnss(), now);
    if (trials_.Running())
        trials_.Observe(status_.Gnss().CurrentFix().dimension, now);
    if (status_.Gnss().CyclesBegun() > cycles)
        rates_.CycleBegan(now);
    CountLine(JudgeLine(line), now);
}

// A bad line always raises bad_, but a per-type count only when its type is recognised, so bad_
// can exceed the sum over the types. A good line of no listed type shows up only in lines_.
void PortReception::CountLine(const LineVerdict& verdict, TimePoint now) {
    switch (verdict.kind) {
    case LineKind::Good:
        if (verdict.type) {
            ++sentences_[*verdict.type].good;
            rates_.Count(*verdict.type);
            if (*verdict.type == kGsvIndex)
                lastGsv_ = now;
        }
        break;
    case LineKind::Bad:
        ++bad_;
        if (verdict.type)
            ++sentences_[*verdict.type].bad;
        break;
    case LineKind::Invalid:
        ++invalid_;
        break;
    }
}

// The status is fed before the group is examined, so the PI code compared below already takes this
// frame into account.
void PortReception::HandleFrame(TimePoint now) {
    const std::span<const std::uint8_t> frame(splitter_.FrameBuffer.data(),
                                              static_cast<std::size_t>(splitter_.FrameLength));
    ++frames_;
    if (!IsValidFrame(frame))
        ++framesInvalid_;
    status_.FeedFrame(frame, now);
    // Command answers are frames too, but carry no RDS group: only groups reach the TMC table.
    // The station is named after the confirmed PI code, not after a single group of another.
    if (const std::optional<rds::Group> group = rds::ReadGroup(frame)) {
        // Set once and never cleared: the group rate's minimum span runs from the first group of
        // the whole session.
        if (!firstGroup_)
            firstGroup_ = now;
        // The call also updates tmc_, so it must run for every group, even when the name is then
        // not used.
        const std::string_view name = DecodeReceiverFrame(frame, tmc_).StationName;
        if (status_.Rds().Pi() == group->pi)
            station_ = name;
    }
}

// Takes the same observing steps as a line, but counts nothing.
void PortReception::Tick(TimePoint now) {
    status_.Tick(now);
    recorder_.Observe(status_.Gnss(), now);
    if (trials_.Running())
        trials_.Observe(status_.Gnss().CurrentFix().dimension, now);
}

void PortReception::MarkTrialStart(TimePoint now, history::StartKind kind) {
    trials_.MarkStart(now, kind);
}

// Only the history and its recorder start over; counters, sentence rates, trials and the opening
// time carry on.
void PortReception::ResetHistory() {
    history_->Reset();
    recorder_.Reset();
}

PortFigures PortReception::Figures(TimePoint now, const TmcWording& wording) const {
    PortFigures f = SampledFigures(now);
    f.position = history::PositionStatisticsOf(history_->Records(), reference_);
    f.availability = history::AvailabilityOf(history_->Records());
    if (wording.events != nullptr || wording.locations != nullptr) {
        // Places in the TMC table count from 1, so the last one equals GetCount().
        for (std::int32_t place = 1; place <= tmc_.GetCount(); ++place)
            f.tmcMessages.push_back(MessageSentence(tmc_.Message(place), wording));
    }
    return f;
}

PortFigures PortReception::SampledFigures(TimePoint now) const {
    PortFigures f;
    f.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - opened_);
    f.bytes = bytes_;
    const gnss::Model& model = status_.Gnss();
    for (std::size_t i = 0; i < sentences_.size(); ++i) {
        f.sentences[i] = sentences_[i];
        // The stored entries hold counts only; their rate is worked out here for the moment asked.
        f.sentences[i].rate = rates_.PerSecond(i, now, model.StaleAfter());
    }
    f.bad = bad_;
    f.invalid = invalid_;
    f.lines = lines_;
    f.frames = frames_;
    f.framesInvalid = framesInvalid_;
    f.tmc = tmc_.GetCount();
    f.gnss = model.Summarize(now);
    f.fix = model.CurrentFix();
    f.aroundReference = reference_.has_value();
    f.ttff = TtffTrialFiguresOf(trials_);
    // Before the first good GSV the satellites stay not current and without an age. An age of
    // exactly kSatelliteLifetime still counts as current.
    if (lastGsv_) {
        f.satellites.since = std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastGsv_);
        f.satellites.current = now - *lastGsv_ <= gnss::kSatelliteLifetime;
    }
    for (std::size_t i = 0; i < gnss::kFigureCount; ++i) {
        const auto figure = static_cast<gnss::Figure>(i);
        // Currency and age are filled separately, so a figure last reported 12 s ago can be not
        // current and still carry 12000 ms, from which the output can say how stale it is.
        f.gnssAges[i].current = model.IsCurrent(figure, now);
        if (const auto reported = model.ReportedAt(figure))
            f.gnssAges[i].since =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - *reported);
    }
    // The station's figures as last heard, with their ages: ValueOfFigure() judges them.
    const rds::Model& rds = status_.Rds();
    f.reception = rds.StationReception(now);
    for (std::size_t i = 0; i < rds::kFigureCount; ++i) {
        const auto figure = static_cast<rds::Figure>(i);
        f.rdsAges[i].current = rds.IsCurrent(figure, now);
        if (const auto reported = rds.ReportedAt(figure))
            f.rdsAges[i].since =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - *reported);
    }
    f.pi = rds.Pi();
    f.station = std::string(station_);
    if (rds.Ps().Known())
        f.ps = TrimmedUtf8(rds.Ps().Name());
    f.pty = rds.Pty();
    if (rds.Text().Known())
        f.radioText = RadioTextText(rds.Text());
    f.radioTextComplete = rds.Text().Complete();
    // Must follow the assignment of f.pi, which the country lookup needs.
    FillStationFigures(f, rds);
    // With no group yet, the rate is unknown at 3 s after opening and known from 5 s on. With the
    // first group at 2 s, it is unknown at 2.5 s and known from 3 s. A first group arriving later
    // than 5 s makes a known rate unknown again for one second. The value is rounded to tenths,
    // 11.37 giving 11.4.
    if (firstGroup_ ? now - *firstGroup_ >= kMinGroupSpan : now - opened_ >= kGroupWindow)
        f.rdsGroups = {true, std::round(rds.GroupsPerSecond(now) * 10.0) / 10.0, {}};
    else
        f.rdsGroups.text = firstGroup_ ? "unknown (less than a second of RDS groups)"
                                       : "unknown (no RDS group yet)";
    f.rdsQuality = RdsQualityFiguresOf(status_.RdsQuality(), now);
    return f;
}

} // namespace kelvora::check
