#pragma once

// Files that kelvora-check writes (raw logs, the JUnit report) are regular files only: a name
// that leads to a device, a FIFO, a socket or a directory, also through a symbolic link, is
// refused before anything opens it, so that a log can never raise the modem lines of a port
// or block on a FIFO.

#include <string>

namespace kelvora::check {

// Opens path for writing, creating it when it does not exist: appending, or emptied when
// truncate is set. Returns the descriptor, or -1 with the reason in error.
[[nodiscard]] int OpenRegularFileForWriting(const std::string& path, bool truncate,
                                            std::string& error);

// Why dir cannot take log files, or an empty text when it can.
[[nodiscard]] std::string RefusedLogDirectory(const std::string& dir);

} // namespace kelvora::check
