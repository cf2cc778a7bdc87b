#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// What loading a list or table reported: an error when nothing could be loaded, and one
// warning per file that had lines to skip or could not be read.
struct LoadNotes {
    std::string error;
    std::vector<std::string> warnings;
};

// The bytes of a regular file, read in chunks and never more than maxBytes of them: a file
// that is larger, or grows past that while it is read, is refused. Anything but a regular file
// is refused before it is opened, and the file is opened without blocking, so that a FIFO or a
// device named by mistake cannot hang the reader. On failure nullopt, and problem says why,
// e.g. "larger than 4 MiB" or "not a regular file".
[[nodiscard]] std::optional<std::string> ReadFileBytes(const std::filesystem::path& file,
                                                       std::size_t maxBytes, std::string& problem);

[[nodiscard]] bool IsValidUtf8(std::string_view bytes);
[[nodiscard]] std::string Latin1ToUtf8(std::string_view bytes);

// The fields of one line split at separator, each trimmed of blanks and of one pair of
// enclosing double quotes, into fields (emptied first, so that one vector serves many lines).
void SplitFields(std::string_view line, char separator, std::vector<std::string_view>& fields);

// The fields of one line split at separator as a spreadsheet writes them: a field in double
// quotes may hold the separator, and "" stands for a quote inside it; other fields are trimmed
// of blanks. Into fields, emptied first.
void SplitQuotedFields(std::string_view line, char separator, std::vector<std::string>& fields);

// True when the line holds nothing but blanks, tabs and semicolons.
[[nodiscard]] bool IsBlankLine(std::string_view line);

// A whole decimal number without sign in 0..max, blanks around it allowed.
[[nodiscard]] std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t max);

// Collects the line numbers of skipped lines of one file and words them as one warning.
class SkippedLines {
public:
    void Add(std::size_t lineNumber);
    // "skipped N lines that could not be read (line 4, 9, 12)", or empty when none.
    [[nodiscard]] std::string Text() const;
    // Text() as a warning of the file: "FILE: skipped N lines ...", or nothing when none.
    void Report(const std::filesystem::path& file, LoadNotes& notes) const;

private:
    static constexpr std::size_t kListed = 10;
    std::size_t count_ = 0;
    std::vector<std::size_t> first_;
};

// Calls onLine(lineNumber, line) for each line of text, the line end (LF or CR LF) removed.
template <typename OnLine> void ForEachLine(std::string_view text, OnLine&& onLine) {
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        onLine(++number, line);
    }
}

// Calls onLine(lineNumber, line) for each line of a text file's bytes, as UTF-8: the bytes are
// kept when they are valid UTF-8 (a leading byte-order mark dropped), otherwise taken as
// Latin-1 and converted line by line. One decision for the whole file, so that a Latin-1 file
// whose first lines happen to be valid UTF-8 is still read as Latin-1 throughout.
template <typename OnLine> void ForEachTextLine(std::string_view bytes, OnLine&& onLine) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    if (IsValidUtf8(bytes)) {
        ForEachLine(bytes, onLine);
        return;
    }
    ForEachLine(bytes, [&onLine](std::size_t number, std::string_view line) {
        const std::string converted = Latin1ToUtf8(line);
        onLine(number, std::string_view(converted));
    });
}

} // namespace kelvora
