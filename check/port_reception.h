#pragma once

// What one port has received, fed with its bytes as they arrive: the stream split into NMEA
// lines and receiver frames as the window splits it, every line and frame judged (see
// JudgeLine and IsValidFrame), the sentence rates, the TMC table and the receiver's GNSS and
// RDS status. One object per port, used by one thread at a time;
// no Qt, and nothing is allocated per unit.
//
// Every reporting cycle the GNSS model tells apart goes into a bounded history, from which the
// figures over the run (cep95, availability.3d, ...) are taken: the same cycles the window's
// history keeps.

#include "cycle_rates.h"
#include "figures.h"
#include "history.h"
#include "message_text.h"
#include "receiver_status.h"
#include "recorder.h"
#include "stream_splitter.h"
#include "tmc_table.h"
#include "ttff_trials.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace kelvora::check {

// The least history a port keeps: ten minutes at 1 Hz, 346 kB.
inline constexpr std::size_t kMinHistoryCycles = 600;

// The records a run of this length needs at 1 Hz, with a tenth to spare, at least
// kMinHistoryCycles and at most a day (History's default). A faster receiver or a longer run
// fills it and is thinned (see history.h): the figures stay right within a few percent.
[[nodiscard]] std::size_t HistoryCapacityFor(std::chrono::milliseconds duration);

// How the figures over the run are taken.
struct RunRecording {
    std::size_t historyCycles = kMinHistoryCycles;
    // The point the position spread is measured from; around the mean of the fixes without.
    std::optional<history::Reference> reference;
    // How long a TTFF trial waits for its 3D fix.
    std::chrono::milliseconds ttffTimeout = history::kTrialTimeout;
};

class PortReception {
public:
    // The port was opened at `opened`; the time to first fix counts from then.
    explicit PortReception(TimePoint opened, const RunRecording& recording = {});

    // Bytes as read, any split; units completed by them are counted at `now`.
    void Feed(std::span<const std::uint8_t> bytes, TimePoint now);
    // Lets satellites age out while nothing arrives.
    void Tick(TimePoint now);

    // The figures at `now`; the TMC messages in words when the wording has a list or table.
    [[nodiscard]] PortFigures Figures(TimePoint now, const TmcWording& wording) const;
    // The figures a sample of the run follows (see RunSpread), without those taken over the
    // whole history (position spread, availability) or the TMC messages in words: cheap enough
    // to take every second of a day's recording replayed in seconds.
    [[nodiscard]] PortFigures SampledFigures(TimePoint now) const;

    // A reset command went out at now: a TTFF trial begins, which the fix dimension of every
    // unit fed and every tick after it ends.
    void MarkTrialStart(TimePoint now, history::StartKind kind);
    [[nodiscard]] bool TrialRunning() const { return trials_.Running(); }
    // Forgets the reporting cycles so far, so that the figures over the run count from now.
    void ResetHistory();

    // The reporting cycles so far, oldest first, for the CSV and GPX exports.
    [[nodiscard]] const history::History& History() const { return *history_; }

private:
    void HandleLine(TimePoint now);
    void CountLine(const LineVerdict& verdict, TimePoint now);
    void HandleFrame(TimePoint now);

    TimePoint opened_;
    ReceiveBuffers splitter_;
    std::array<SentenceFigures, kSentenceNames.size()> sentences_{};
    CycleRates rates_;
    std::uint64_t bytes_ = 0;
    std::int64_t bad_ = 0;
    std::int64_t invalid_ = 0;
    std::optional<TimePoint> lastGsv_;
    std::int64_t lines_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t framesInvalid_ = 0;
    ReceiverStatus status_;
    KelvoraDataFunctions tmc_;
    std::string_view station_;
    std::optional<TimePoint> firstGroup_;
    std::optional<history::Reference> reference_;
    std::unique_ptr<history::History> history_; // on the heap: recorder_ points to it
    history::Recorder recorder_;
    history::TtffTrials trials_;
};

} // namespace kelvora::check
