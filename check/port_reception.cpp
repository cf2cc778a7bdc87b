#include "port_reception.h"

#include "rds_charset.h"
#include "rds_group.h"
#include "receiver_frame.h"
#include "status_text.h"

#include <cmath>

namespace kelvora::check {
namespace {

using Seconds = std::chrono::duration<double>;

// Trailing spaces are padding in the fixed-length RDS texts.
std::string TrimmedUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t length = bytes.size();
    while (length > 0 && bytes[length - 1] == rds::kSpace)
        --length;
    return rds::BytesToUtf8(bytes.first(length));
}

} // namespace

void ArrivalRate::Add(TimePoint at) {
    if (count_++ == 0)
        first_ = at;
    last_ = at;
}

double ArrivalRate::PerSecond(TimePoint now) const {
    const double span = Seconds(last_ - first_).count();
    const double sinceFirst = Seconds(now - first_).count();
    if (count_ < 2 || span <= 0.0 || sinceFirst <= 0.0)
        return 0.0;
    const double steady = static_cast<double>(count_ - 1) / span;
    const double uptoNow = static_cast<double>(count_) / sinceFirst;
    return std::round(std::min(steady, uptoNow) * 10.0) / 10.0;
}

PortReception::PortReception(TimePoint opened) : opened_(opened), status_(opened) {
    ResetBuffers(splitter_);
    status_.Reset(opened);
}

void PortReception::Feed(std::span<const std::uint8_t> bytes, TimePoint now) {
    bytes_ += bytes.size();
    // Byte by byte, each followed by the line-end test, as the window's reader splits.
    for (std::uint8_t b : bytes) {
        if (RouteByte(splitter_, b) == RouteResult::FrameComplete) {
            HandleFrame(now);
            splitter_.FrameLength = 0;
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
    const SentenceCounters before = counters_;
    EvaluateNmeaSentence(line, counters_);
    for (std::size_t i = 0; i < counters_.size(); ++i) {
        if (counters_[i].Good != before[i].Good)
            rates_[i].Add(now);
    }
    status_.FeedNmeaLine(line, now);
}

void PortReception::HandleFrame(TimePoint now) {
    const std::span<const std::uint8_t> frame(splitter_.FrameBuffer.data(),
                                              static_cast<std::size_t>(splitter_.FrameLength));
    ++frames_;
    status_.FeedFrame(frame, now);
    // Command answers are frames too, but carry no RDS group: only groups reach the TMC table.
    // The station is named after the confirmed PI code, not after a single group of another.
    if (const std::optional<rds::Group> group = rds::ReadGroup(frame)) {
        const std::string_view name = DecodeReceiverFrame(frame, tmc_).StationName;
        if (status_.Rds().Pi() == group->pi)
            station_ = name;
    }
}

void PortReception::Tick(TimePoint now) {
    status_.Tick(now);
}

PortFigures PortReception::Figures(TimePoint now, const TmcWording& wording) const {
    PortFigures f;
    f.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - opened_);
    f.bytes = bytes_;
    for (std::size_t i = 0; i < counters_.size(); ++i)
        f.sentences[i] = {counters_[i].Good, counters_[i].Bad, rates_[i].PerSecond(now)};
    f.lines = lines_;
    f.frames = frames_;
    f.tmc = tmc_.GetCount();
    const gnss::Model& model = status_.Gnss();
    f.gnss = model.Summarize(now);
    f.fix = model.CurrentFix();
    for (std::size_t i = 0; i < gnss::kFigureCount; ++i) {
        const auto figure = static_cast<gnss::Figure>(i);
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
    f.rdsGroups = std::round(rds.GroupsPerSecond(now) * 10.0) / 10.0;
    if (wording.events != nullptr || wording.locations != nullptr) {
        for (std::int32_t place = 1; place <= tmc_.GetCount(); ++place)
            f.tmcMessages.push_back(MessageSentence(tmc_.Message(place), wording));
    }
    return f;
}

} // namespace kelvora::check
