#pragma once

#include <string>

namespace kelvora {

// A pseudo-terminal whose slave side this process keeps open for its whole life, so the
// master never sees a hang-up when the tool closes and reopens the port.
struct PtyPair {
    int master = -1; // non-blocking
    int slave = -1;  // raw, never read or written here
    std::string path;
};

// Opens the pair; on failure returns a pair with master -1 and the reason in path.
[[nodiscard]] PtyPair OpenPtyPair();

} // namespace kelvora
