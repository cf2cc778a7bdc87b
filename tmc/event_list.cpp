#include "event_list.h"

#include <exception>
#include <new>
#include <vector>

namespace kelvora {
namespace {

// The events of a list's bytes; nullopt, and an error note, when it holds none.
std::optional<EventList> Parse(std::string_view bytes, const std::filesystem::path& file,
                               LoadNotes& notes) {
    EventList list;
    SkippedLines skipped;
    bool firstLine = true;
    // One separator for the whole file, as its first line shows it: a tab-separated file's
    // texts may hold semicolons.
    char separator = 0;
    std::vector<std::string> fields;
    ForEachTextLine(bytes, [&](std::size_t number, std::string_view line) {
        if (IsBlankLine(line)) {
            return;
        }
        if (separator == 0) {
            separator = line.find('\t') != std::string_view::npos ? '\t' : ';';
        }
        SplitQuotedFields(line, separator, fields);
        const auto code = ParseNumber(fields[0], EventList::kCodes - 1);
        const bool header = firstLine && !code;
        firstLine = false;
        if (header) {
            return;
        }
        if (!code || fields.size() < 2 || fields[1].empty()) {
            skipped.Add(number);
            return;
        }
        list.Set(static_cast<std::uint16_t>(*code), std::move(fields[1]));
    });
    skipped.Report(file, notes);
    if (list.Size() == 0) {
        notes.error = "The event list " + file.string() + " holds no events.";
        return std::nullopt;
    }
    return list;
}

} // namespace

const std::string* EventList::Text(std::uint16_t code) const {
    if (code >= kCodes || texts_[code].empty()) {
        return nullptr;
    }
    return &texts_[code];
}

void EventList::Set(std::uint16_t code, std::string text) {
    if (texts_[code].empty()) {
        ++size_;
    }
    texts_[code] = std::move(text);
}

std::optional<EventList> EventList::Load(const std::filesystem::path& file, LoadNotes& notes) {
    try {
        std::string problem;
        const std::optional<std::string> bytes = ReadFileBytes(file, kMaxFileBytes, problem);
        if (!bytes) {
            notes.error = "Cannot read the event list " + file.string() + ": " + problem + ".";
            return std::nullopt;
        }
        return Parse(*bytes, file, notes);
    } catch (const std::bad_alloc&) {
        notes.error = "Not enough memory to load the event list " + file.string() + ".";
    } catch (const std::exception& e) {
        notes.error = "Cannot load the event list " + file.string() + ": " + e.what() + ".";
    }
    return std::nullopt;
}

} // namespace kelvora
