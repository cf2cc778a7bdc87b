#pragma once

// --replay: a recorded session judged as the port it was recorded from. Its received bytes go
// through the same PortReception at their recorded times (a fixed base plus the chunk's
// microseconds), as fast as the file reads, and the run's clock is the session's: it looks at
// the port every 250 ms and samples its figures every second of session time, as a live run
// does on the wall clock, so that a replay gives the figures and verdict of the run that
// recorded it.
//
// --for ends the replay at that session time (counted after the TTFF trials, as a live run
// counts it), else it ends with the recording's last chunk. With --ttff-trials, each sent chunk
// that is, or ends with, the --reset-command bytes starts a trial at its recorded time; resets
// that do not fit the trials asked for are an error of the port.

#include "message_text.h"
#include "options.h"
#include "report.h"
#include "session_reader.h"

#include <string>

namespace kelvora::check {

struct ReplayedPort {
    PortReport report;
    // The reporting cycles as --csv and --gpx write them.
    std::string csv;
    std::string gpx;
};

// Replays the recording from its first chunk and judges it by the options' expectations. A
// damaged file gives the figures up to the damage and a port error naming the file and byte;
// a file cut off inside its last block is replayed up to the cut, which report.replay says.
[[nodiscard]] ReplayedPort Replay(const std::string& path, session::Reader& recording,
                                  const Options& options, const TmcWording& wording);

} // namespace kelvora::check
