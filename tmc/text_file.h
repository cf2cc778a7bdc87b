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

// The bytes of a file as UTF-8: kept when they are valid UTF-8 (a leading byte-order mark
// dropped), otherwise taken as Latin-1 and converted. Empty when the file cannot be read.
[[nodiscard]] std::optional<std::string> ReadTextFile(const std::filesystem::path& file);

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
    // "FILE: skipped N lines that could not be read (line 4, 9, 12)", or nothing when none.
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

} // namespace kelvora
