// Feeds arbitrary bytes to the event list and location table loaders and words every message
// that the loaded table allows: the input is split at NUL bytes into an event list and the
// files NAMES, POINTS and POFFSETS of a location table. Loading must never fail on a line, and
// every sentence must be non-empty UTF-8, whatever encoding the files had.

#include "event_list.h"
#include "location_table.h"
#include "message_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kelvora {
namespace {

[[noreturn]] void Fail(const char* condition, int line) {
    std::fprintf(stderr, "fuzz_tmc_wording.cpp:%d: check failed: %s\n", line, condition);
    std::abort();
}

#define CHECK(condition) ((condition) ? void(0) : Fail(#condition, __LINE__))

// A directory of this process for the files of one input, removed when the fuzzer ends.
struct WorkDirectory {
    WorkDirectory()
        : path(std::filesystem::temp_directory_path() /
               ("kelvora-fuzz-tmc-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~WorkDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

void Write(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace
} // namespace kelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const char* const kFiles[] = {"events.txt", "NAMES.DAT", "POINTS.DAT", "POFFSETS.DAT"};
    static const WorkDirectory work;
    const std::filesystem::path& dir = work.path;
    for (const char* name : kFiles) {
        const std::size_t end = input.find('\0');
        Write(dir / name, input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    }

    LoadNotes eventNotes;
    LoadNotes tableNotes;
    const auto events = EventList::Load(dir / "events.txt", eventNotes);
    const auto table = LocationTable::Load(dir, tableNotes);
    CHECK(events.has_value() == eventNotes.error.empty());
    CHECK(table.has_value() == tableNotes.error.empty());
    // One warning per file at most: NAMES and POINTS and POFFSETS; the list has one file.
    CHECK(eventNotes.warnings.size() <= 1);
    CHECK(tableNotes.warnings.size() <= 3);

    const TmcWording wording{events ? &*events : nullptr, table ? &*table : nullptr};
    const auto wordAll = [&](std::uint16_t code) {
        for (std::int8_t direction = 0; direction <= 1; ++direction) {
            for (std::int8_t extent = 0; extent <= 7; extent += 3) {
                const TmcMessage message{code, extent, direction, 101, 1, 17};
                const MessageWords words = DescribeMessage(message, wording);
                CHECK(!words.sentence.empty());
                CHECK(IsValidUtf8(words.sentence));
                CHECK(IsValidUtf8(words.location) && IsValidUtf8(words.direction) &&
                      IsValidUtf8(words.extent) && IsValidUtf8(words.event));
            }
        }
    };
    if (table) {
        for (const std::uint16_t code : table->Codes()) {
            CHECK(table->Find(code) != nullptr);
            wordAll(code);
        }
    }
    wordAll(0);
    return 0;
}
