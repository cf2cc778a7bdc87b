#pragma once

#include "text_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelvora {

// ISO 14819-2 gives each event, beside its text, the properties that ALERT-C message management
// and presentation use. Each is unknown until a list's column gives it.
enum class EventUrgency : std::uint8_t { Unknown, Normal, Urgent, ExtremelyUrgent };
enum class EventDirectionality : std::uint8_t { Unknown, OneDirection, BothDirections };
enum class EventDurationType : std::uint8_t { Unknown, Dynamic, LongerLasting };
// Information, a forecast, a silent event; a cancellation event cancels the messages of its
// location, direction and update class (ISO 14819-1 message management).
enum class EventNature : std::uint8_t { Unknown, Information, Forecast, Silent, Cancellation };

struct EventProperties {
    std::uint8_t updateClass = 0;               // ISO 14819-2 update class 1..39; 0 unknown
    std::optional<std::uint8_t> quantifierType; // ISO 14819-1 quantifier type 0..12
    EventUrgency urgency = EventUrgency::Unknown;
    EventDirectionality directionality = EventDirectionality::Unknown;
    EventDurationType durationType = EventDurationType::Unknown;
    EventNature nature = EventNature::Unknown;

    friend bool operator==(const EventProperties&, const EventProperties&) = default;
};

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
    // semicolon or a tab. A first line whose code is not a number is a header; its names find
    // the columns of the event properties, in the letters of ISO 14819-2 or in words (any
    // case): N or Nature (empty information, F forecast, S silent, C cancellation), Q or
    // QuantifierType (0..12), T or DurationType (D dynamic, L longer lasting), D or
    // Directionality (1 or 2), U or Urgency (empty normal, U urgent, X extremely urgent), C or
    // UpdateClass (1..39); a value outside these stays unknown, and other columns are ignored.
    // Empty lines are passed over. UTF-8 or Latin-1, told apart per file. Throws
    // nothing: a file that cannot be read, is too large or holds no events is an error note.
    [[nodiscard]] static std::optional<EventList> Load(const std::filesystem::path& file,
                                                       LoadNotes& notes);

    // The text of the code, or nullptr when the list has none.
    [[nodiscard]] const std::string* Text(std::uint16_t code) const;
    [[nodiscard]] std::size_t Size() const { return size_; }
    // The properties of the code; all unknown when the list gives none.
    [[nodiscard]] const EventProperties& Properties(std::uint16_t code) const;

    void Set(std::uint16_t code, std::string text);
    void SetProperties(std::uint16_t code, const EventProperties& properties);

private:
    std::array<std::string, kCodes> texts_{};
    std::array<EventProperties, kCodes> properties_{};
    std::size_t size_ = 0;
};

} // namespace kelvora
