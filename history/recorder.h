#pragma once

// Fills the history from the GNSS model, one record per reporting cycle.
//
// Called after every Model::Feed and Model::Tick with the same now. A cycle ends when the
// next one begins (Model::CyclesBegun() moves on), and its record is the model's state as
// the last call before that saw it: the new cycle's first sentence has already changed the
// model when the recorder learns of it, so the recorder keeps the state of each call of the
// current cycle and appends the last one. A cycle with no successor ends when the receiver
// stops telling time (Figure::Time not reported for Model::StaleAfter()): its record is
// appended then, with the state before the figures went stale, and only once.
//
// A figure is recorded only while the model calls it current: a stale position, DOP or used
// count is unknown in the record, never its old value. Satellites in view count as known
// while the model holds some; a model with none cannot tell "no GSV" from "no satellite", so
// the record has them unknown.
//
// Without time-tagged sentences (GGA, RMC, GLL, ZDA) the model begins no cycle, and nothing is
// recorded. A model reset (CyclesBegun() going back) ends the current cycle as well.
//
// The record's time is when its cycle began by the steady clock.

#include "cycle_record.h"
#include "gnss_model.h"
#include "history.h"

#include <cstdint>

namespace kelvora::history {

class Recorder {
public:
    explicit Recorder(History& history) : history_(history) {}

    // True when it appended a record.
    bool Observe(const gnss::Model& model, gnss::TimePoint now);
    // Forgets the current cycle without recording it; for a history reset.
    void Reset();

private:
    [[nodiscard]] bool EndCycle();
    void Take(const gnss::Model& model, gnss::TimePoint now);

    History& history_;
    CycleRecord pending_;
    bool hasPending_ = false;
    std::uint32_t cycle_ = 0; // as CyclesBegun() told it last
};

} // namespace kelvora::history
