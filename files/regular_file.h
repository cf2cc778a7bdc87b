#pragma once

// Files that Kelvora writes (raw logs, reports, recorded sessions) are regular files only: a
// name that leads to a device, a FIFO, a socket or a directory, also through a symbolic link, is
// refused before anything opens it, so that a log can never raise the modem lines of a port
// or block on a FIFO.

#include <string>
#include <string_view>

namespace kelvora::files {

// Opens path for appending, creating it when it does not exist. Returns the descriptor, or -1
// with the reason in error.
[[nodiscard]] int OpenRegularFileForAppending(const std::string& path, std::string& error);

// Opens path for writing from its start, creating it or emptying what it held. Returns the
// descriptor, or -1 with the reason in error.
[[nodiscard]] int OpenRegularFileForWriting(const std::string& path, std::string& error);

// Opens an existing regular file (or a link to one) for reading, without opening anything else
// on the way: a device or FIFO is refused by its type before any driver sees an open. Returns
// the descriptor, or -1 with the reason in error.
[[nodiscard]] int OpenRegularFileForReading(const std::string& path, std::string& error);

// Why dir cannot take log files, or an empty text when it can.
[[nodiscard]] std::string RefusedLogDirectory(const std::string& dir);

// Where a report named on the command line goes: the file itself, or the file a symbolic link
// leads to; checked before the run, so that a report that could never be written stops the
// run before it starts. A link that leads nowhere is refused: the file it names may be in a
// place nobody meant.
struct ReportTarget {
    std::string path;  // the file to replace
    std::string error; // why it cannot be written; empty when it can
};
[[nodiscard]] ReportTarget CheckReportTarget(const std::string& path);

// Writes text to a new file beside path, syncs it and renames it over path, so that path holds
// either the whole old report or the whole new one, never a part. False with the reason.
[[nodiscard]] bool ReplaceFile(const std::string& path, std::string_view text, std::string& error);

} // namespace kelvora::files
