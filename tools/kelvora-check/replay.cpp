#include "replay.h"

#include "exports.h"
#include "port_reception.h"
#include "run_spread.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace kelvora::check {
namespace {

// As often as a live run looks at its ports: --until-pass and the end of TTFF trials are
// judged at these steps of session time.
constexpr std::chrono::milliseconds kTick{250};
constexpr std::chrono::seconds kSecond{1};
// Any fixed point serves: every figure depends on differences of times only.
const TimePoint kBase = TimePoint(std::chrono::hours(24));
// Far beyond any recording, and far within what the clock's nanoseconds hold (292 years): a
// later chunk comes from a damaged or forged file.
constexpr std::int64_t kLongestSessionMicros = std::int64_t{3650} * 86'400'000'000;

TimePoint At(std::int64_t micros) {
    return kBase + std::chrono::microseconds(micros);
}

std::string SessionSeconds(TimePoint t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(t - kBase).count());
    return text;
}

// A reset the check sent alone, or right after another command it sent within the writer's
// gathering time.
bool IsReset(std::span<const std::uint8_t> sent, const std::vector<std::uint8_t>& reset) {
    return !reset.empty() && sent.size() >= reset.size() &&
           std::equal(reset.begin(), reset.end(), sent.end() - static_cast<long>(reset.size()));
}

// The run of one replayed port on the session's clock.
class SessionRun {
public:
    SessionRun(const Options& options, const TmcWording& wording, std::size_t historyCycles)
        : options_(options), wording_(wording),
          reception_(kBase, RunRecording{historyCycles, options.reference, options.ttffTimeout}),
          trialsLeft_(options.ttffTrials), inTrials_(options.ttffTrials > 0) {
        if (!inTrials_ && options.durationGiven)
            end_ = kBase + options.duration;
    }

    // Runs the clock up to t: the steps and seconds due by then. False once the run has
    // ended, at its end or as soon as every expectation held (--until-pass).
    bool RunUntil(TimePoint t) {
        while (!stop_) {
            const TimePoint next =
                std::min({nextTick_, nextSecond_, end_.value_or(TimePoint::max())});
            if (next > t)
                return true;
            if (next == end_) {
                stop_ = next;
                break;
            }
            if (next == nextTick_) {
                Step(next);
                nextTick_ += kTick;
            }
            if (!stop_ && next == nextSecond_) {
                Sample(next);
                nextSecond_ += kSecond;
            }
        }
        return false;
    }

    void Received(std::span<const std::uint8_t> bytes, TimePoint t) { reception_.Feed(bytes, t); }

    // A reset among the bytes sent starts the next trial; an error when it does not fit them.
    std::string Sent(std::span<const std::uint8_t> bytes, TimePoint t) {
        if (options_.ttffTrials == 0 || !IsReset(bytes, options_.resetCommand))
            return {};
        reception_.Tick(t);
        if (!inTrials_ || trialsLeft_ == 0)
            return "a reset command was sent at " + SessionSeconds(t) + ", beyond --ttff-trials " +
                   std::to_string(options_.ttffTrials);
        if (reception_.TrialRunning())
            return "a reset command was sent at " + SessionSeconds(t) + " while trial " +
                   std::to_string(options_.ttffTrials - trialsLeft_) +
                   " still waited for its fix (was it recorded with another --ttff-timeout?)";
        --trialsLeft_;
        reception_.MarkTrialStart(t, options_.resetKind);
        return {};
    }

    // Why the run could not begin after its trials; empty when it did or had none.
    [[nodiscard]] std::string Unfinished() const {
        if (!inTrials_)
            return {};
        return "the recording ends during the TTFF trials, after " +
               std::to_string(options_.ttffTrials - trialsLeft_) + " of " +
               std::to_string(options_.ttffTrials) + " resets";
    }

    // The figures and verdict at the run's end, or at last, the time of the last chunk read.
    void Finish(TimePoint last, PortReport& report) {
        Judge(stop_.value_or(std::max(last, kBase)), report);
    }

    [[nodiscard]] const PortReception& Reception() const { return reception_; }

private:
    // A live run's step: the end of the trials, or with --until-pass a judgement.
    void Step(TimePoint t) {
        reception_.Tick(t);
        if (inTrials_) {
            if (trialsLeft_ == 0 && !reception_.TrialRunning())
                EndTrials(t);
            return;
        }
        if (!options_.untilPass)
            return;
        PortReport judged;
        Judge(t, judged);
        if (VerdictOf(judged) == Verdict::Pass)
            stop_ = t;
    }

    void EndTrials(TimePoint t) {
        inTrials_ = false;
        reception_.ResetHistory();
        spread_ = RunSpread();
        if (options_.durationGiven)
            end_ = t + options_.duration;
    }

    void Sample(TimePoint t) {
        reception_.Tick(t);
        spread_.Sample(reception_.SampledFigures(t));
    }

    void Judge(TimePoint t, PortReport& report) {
        reception_.Tick(t);
        report.figures = reception_.Figures(t, wording_);
        spread_.FillIn(report.figures);
        JudgePort(report, options_.expectations);
    }

    const Options& options_;
    const TmcWording& wording_;
    PortReception reception_;
    RunSpread spread_;
    TimePoint nextTick_ = kBase + kTick;
    TimePoint nextSecond_ = kBase + kSecond;
    std::optional<TimePoint> end_;
    std::optional<TimePoint> stop_;
    int trialsLeft_ = 0;
    bool inTrials_ = false;
};

// The history a live run of this length keeps: sized by --for when given, else by the
// recording's length, which a first reading finds.
std::size_t HistoryCyclesFor(session::Reader& recording, const Options& options) {
    if (options.durationGiven)
        return HistoryCapacityFor(options.duration);
    session::Chunk chunk;
    std::int64_t last = 0;
    while (recording.Next(chunk))
        last = chunk.Micros;
    recording.Rewind();
    return HistoryCapacityFor(
        std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(last)));
}

ReplayOrigin OriginOf(const std::string& path, const session::SessionInfo& info) {
    return {path, info.Port, info.Device, session::IsoTime(info.StartMicros), info.Program, {}};
}

} // namespace

ReplayedPort Replay(const std::string& path, session::Reader& recording, const Options& options,
                    const TmcWording& wording) {
    const session::SessionInfo& info = recording.Info();
    ReplayedPort replayed;
    PortReport& report = replayed.report;
    report.port = info.Port + " in " + std::filesystem::path(path).filename().string();
    report.device = info.Device;
    report.opened = true;
    report.replay = OriginOf(path, info);

    SessionRun run(options, wording, HistoryCyclesFor(recording, options));
    session::Chunk chunk;
    TimePoint last = kBase;
    while (recording.Next(chunk)) {
        if (chunk.Micros > kLongestSessionMicros) {
            report.error = path + ": a chunk is timed " + std::to_string(chunk.Micros / 1'000'000) +
                           " s after the start, beyond the ten years a replay takes";
            break;
        }
        const TimePoint t = At(chunk.Micros);
        if (!run.RunUntil(t))
            break;
        last = t;
        if (chunk.Dir == session::Direction::Received) {
            run.Received(chunk.Bytes, t);
            continue;
        }
        if (std::string error = run.Sent(chunk.Bytes, t); !error.empty()) {
            report.error = path + ": " + error;
            break;
        }
    }
    if (recording.Status() == session::Reader::End::Damaged && report.error.empty())
        report.error = path + ": damaged at " + recording.Problem();
    if (recording.Status() == session::Reader::End::CutOff)
        report.replay->cutOff = recording.Problem();
    if (const std::string unfinished = run.Unfinished();
        !unfinished.empty() && report.error.empty())
        report.error = path + ": " + unfinished;
    run.Finish(last, report);
    if (!options.csvDir.empty())
        replayed.csv = history::ToCsv(run.Reception().History().Records());
    if (!options.gpxDir.empty())
        replayed.gpx =
            history::ToGpx(run.Reception().History().Records(), "kelvora-check " KELVORA_VERSION);
    return replayed;
}

} // namespace kelvora::check
