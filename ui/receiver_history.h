#pragma once

// The receiver's history for one session: the store of its reporting cycles, the recorder that
// fills it from the GNSS model, and the time-to-first-fix trials. Fed where the receiver status
// is fed; whether a window shows it or not.

#include "history.h"
#include "recorder.h"
#include "ttff_trials.h"

#include "gnss_model.h"

namespace kelvora {

class ReceiverHistory {
public:
    ReceiverHistory() = default;
    ReceiverHistory(const ReceiverHistory&) = delete;
    ReceiverHistory& operator=(const ReceiverHistory&) = delete;

    // After every change of the model and on the window's second timer.
    void Observe(const gnss::Model& model, gnss::TimePoint now);
    // Starts over: the records, the signal map and the trials.
    void Reset();
    void MarkStart(history::StartKind kind, gnss::TimePoint now) {
        trials_.MarkStart(now, kind);
        ++trialChanges_;
    }

    [[nodiscard]] const history::History& Cycles() const { return history_; }
    [[nodiscard]] const history::TtffTrials& Trials() const { return trials_; }
    // Changes with every record appended and every change of the trials.
    [[nodiscard]] std::uint64_t Version() const { return history_.Version() + trialChanges_; }

private:
    history::History history_;
    history::Recorder recorder_{history_};
    history::TtffTrials trials_;
    std::uint64_t trialChanges_ = 0;
};

} // namespace kelvora
