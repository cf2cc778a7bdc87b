#pragma once

// The live progress of a run on a terminal: one line per port, redrawn in place.

#include "report.h"

#include <cstddef>

namespace kelvora::check {

class ProgressDisplay {
public:
    // Draws the lines over the ones drawn before, each cut to the terminal's width and no more
    // than its rows, so that none wraps or scrolls and the redraw stays in place.
    void Draw(const std::vector<PortReport>& ports);
    // Removes the lines, so that the report takes their place.
    void Clear();

private:
    std::size_t drawn_ = 0;
};

} // namespace kelvora::check
