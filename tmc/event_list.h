#pragma once

#include "text_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvora {

// The texts of TMC event codes, as an event list of ISO 14819-2 gives them.
class EventList {
public:
    // ALERT-C event codes have 11 bits (ISO 14819-1).
    static constexpr std::size_t kCodes = 2048;
    // The most that Load reads of a file: 2 KiB for each of the 2048 codes, far more than a
    // full list with translations and further columns needs, yet little enough to read at
    // once. A larger file is refused with an error note.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    // Reads a text file with one event per line: the code and its text separated by a
    // semicolon or a tab, further columns ignored. A first line whose code is not a number is
    // a header; empty lines are passed over. UTF-8 or Latin-1, told apart per file. Throws
    // nothing: a file that cannot be read, is too large or holds no events is an error note.
    [[nodiscard]] static std::optional<EventList> Load(const std::filesystem::path& file,
                                                       LoadNotes& notes);

    // The text of the code, or nullptr when the list has none.
    [[nodiscard]] const std::string* Text(std::uint16_t code) const;
    [[nodiscard]] std::size_t Size() const { return size_; }

    void Set(std::uint16_t code, std::string text);

private:
    std::array<std::string, kCodes> texts_{};
    std::size_t size_ = 0;
};

} // namespace kelvora
