#pragma once

#include <string>

namespace kelvora {

// A pseudo-terminal that stands in for a receiver. Like a real receiver it does not hold the
// port's side of the line open: the slave side is opened only to make it raw and closed again
// (its settings stay while the master is open). Until the tool opens it, and after the tool
// has closed it, the master reports a hang-up and its reads fail with EIO: no one listening.
struct PtyPair {
    int master = -1; // non-blocking
    std::string path;
};

// Opens the pair; on failure returns a pair with master -1 and the reason in path.
[[nodiscard]] PtyPair OpenPtyPair();

} // namespace kelvora
