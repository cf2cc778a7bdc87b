#include "port_state.h"

#include "status_text.h"

namespace kelvora {

namespace {

std::chrono::seconds wholeSeconds(gnss::Clock::duration duration) {
    return std::chrono::floor<std::chrono::seconds>(duration);
}

} // namespace

std::string PortStateText(const PortState& port, gnss::TimePoint now) {
    if (!port.open) {
        if (!port.closedAt)
            return "closed";
        return port.name + " closed " + AgeText(wholeSeconds(now - *port.closedAt));
    }
    const std::string open = port.name + " open";
    // Units from before this opening do not count.
    const bool heard = port.lastUnitAt && port.openedAt && *port.lastUnitAt >= *port.openedAt;
    const std::optional<gnss::TimePoint> quietSince = heard ? port.lastUnitAt : port.openedAt;
    if (!quietSince)
        return open;
    const gnss::Clock::duration quiet = now - *quietSince;
    if (quiet < kPortQuietAfter)
        return heard ? open + ", receiving" : open;
    return open + ", no data for " + ElapsedText(wholeSeconds(quiet));
}

} // namespace kelvora
