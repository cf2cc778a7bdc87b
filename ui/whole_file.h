#pragma once

// Writing a file whole or not at all: the text goes to a temporary file beside the target,
// which is synced and then renamed over it, so that a full disk or a crash leaves the old file
// (or none), never half of the new one.

#include <QString>
#include <optional>
#include <string_view>

namespace kelvora {

// Writes `text` to `path`. Only a regular file (or a link to one) is replaced; a FIFO, a device
// or a dangling link is refused before anything is written. The error in words, or nothing.
[[nodiscard]] std::optional<QString> WriteWholeFile(const QString& path, std::string_view text);

} // namespace kelvora
