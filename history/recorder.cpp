/*
 * Turns the model's state, seen call by call, into one history record per cycle. Observe opens a
 * pending record when the cycle number changes, Take overwrites it while the cycle lasts, and
 * EndCycle hands it to the history when the number changes again or the time figure goes stale.
 * hasPending_ tells whether a cycle is open, which keeps a record from being appended twice.
 */
#include "recorder.h"

namespace kelvora::history {

bool Recorder::Observe(const gnss::Model& model, gnss::TimePoint now) {
    const std::uint32_t cycle = model.CyclesBegun();
    bool appended = false;
    if (cycle != cycle_) {
        // Has to run before pending_ is replaced below, as that still holds the last state taken
        // for the previous cycle.
        appended = EndCycle();
        cycle_ = cycle;
        if (cycle == 0) {
            return appended;
        }
        pending_ = CycleRecord();
        pending_.SetTime(now);
        hasPending_ = true;
    }
    if (!hasPending_) {
        return appended;
    }
    const std::optional<gnss::TimePoint> told = model.ReportedAt(gnss::Figure::Time);
    if (!told || now - *told > model.StaleAfter()) {
        // Returns before Take, so the record keeps the state from before the figures went stale.
        // EndCycle() stands first because || would skip it if this call had already appended a
        // record.
        return EndCycle() || appended;
    }
    Take(model, now);
    return appended;
}

void Recorder::Reset() {
    // cycle_ stays as it is, so the rest of the current cycle opens no new record; recording
    // resumes when the number changes.
    hasPending_ = false;
}

bool Recorder::EndCycle() {
    if (!hasPending_) {
        return false;
    }
    history_.Append(pending_);
    hasPending_ = false;
    return true;
}

void Recorder::Take(const gnss::Model& model, gnss::TimePoint now) {
    using gnss::Figure;
    const gnss::Fix& fix = model.CurrentFix();
    const gnss::Summary summary = model.Summarize(now);
    CycleRecord& record = pending_;

    const bool fixCurrent = model.IsCurrent(Figure::Fix, now);
    // A stale fix is recorded as no fix, not as unknown, so the cycle still counts against
    // availability.
    record.SetFix(fixCurrent ? fix.dimension : gnss::FixDimension::NoFix,
                  fixCurrent ? fix.quality : gnss::FixQuality::None);
    if (model.IsCurrent(Figure::Time, now)) {
        record.SetUtc(fix.time, fix.date);
    } else {
        record.SetUtc(std::nullopt, std::nullopt);
    }
    if (model.IsCurrent(Figure::Position, now)) {
        record.SetPosition(fix.latitude, fix.longitude);
    } else {
        record.SetPosition(std::nullopt, std::nullopt);
    }
    record.SetAltitude(model.IsCurrent(Figure::Altitude, now) ? fix.altitude : std::nullopt);
    record.SetSpeed(model.IsCurrent(Figure::Motion, now) ? fix.speed : std::nullopt);
    if (model.IsCurrent(Figure::Dop, now)) {
        record.SetDops(fix.pdop, fix.hdop, fix.vdop);
    } else {
        record.SetDops(std::nullopt, std::nullopt, std::nullopt);
    }

    const bool usedCurrent = model.IsCurrent(Figure::Used, now);
    const bool inViewKnown = !model.Signals().empty();
    for (const gnss::System system : gnss::kSystems) {
        const gnss::SystemCounts& counts = summary.Of(system);
        record.SetCounts(system, usedCurrent ? counts.used : std::nullopt,
                         inViewKnown ? std::optional<int>(counts.inView) : std::nullopt);
    }
    record.SetTotals(usedCurrent ? summary.used : std::nullopt,
                     inViewKnown ? std::optional<int>(summary.inView) : std::nullopt);

    // Take fills the same record repeatedly during a cycle; without this the signals of earlier
    // calls would pile up.
    record.ClearSignals();
    for (const gnss::SignalReport& signal : model.Signals()) {
        record.AddSignal(signal);
    }
}

} // namespace kelvora::history
