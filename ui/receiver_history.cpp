#include "receiver_history.h"

namespace kelvora {

void ReceiverHistory::Observe(const gnss::Model& model, gnss::TimePoint now) {
    recorder_.Observe(model, now);
    const gnss::FixDimension dimension = model.IsCurrent(gnss::Figure::Fix, now)
                                             ? model.CurrentFix().dimension
                                             : gnss::FixDimension::NoFix;
    if (!trials_.Running())
        return;
    const history::Trial before = trials_.Trials().back();
    trials_.Observe(dimension, now);
    const history::Trial& after = trials_.Trials().back();
    if (after.outcome != before.outcome || after.to2d != before.to2d ||
        after.fixLost != before.fixLost)
        ++trialChanges_;
}

void ReceiverHistory::Reset() {
    history_.Reset();
    recorder_.Reset();
    trials_.Reset();
    ++trialChanges_;
}

} // namespace kelvora
