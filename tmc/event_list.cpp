#include "event_list.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <new>
#include <vector>

namespace kelvora {
namespace {

enum class Column : std::uint8_t {
    Nature,
    Quantifier,
    DurationType,
    Directionality,
    Urgency,
    Class
};
constexpr std::size_t kColumns = 6;

// The names an event list's header gives the property columns: the letters of ISO 14819-2 and
// words.
struct ColumnName {
    std::string_view name;
    Column column;
};
constexpr std::array<ColumnName, 12> kColumnNames = {{
    {"n", Column::Nature},
    {"nature", Column::Nature},
    {"q", Column::Quantifier},
    {"quantifiertype", Column::Quantifier},
    {"t", Column::DurationType},
    {"durationtype", Column::DurationType},
    {"d", Column::Directionality},
    {"directionality", Column::Directionality},
    {"u", Column::Urgency},
    {"urgency", Column::Urgency},
    {"c", Column::Class},
    {"updateclass", Column::Class},
}};

// Where each property column is in a line, when the header names it.
using ColumnPlaces = std::array<std::optional<std::size_t>, kColumns>;

ColumnPlaces FindColumns(const std::vector<std::string>& header) {
    ColumnPlaces places;
    for (std::size_t at = 0; at < header.size(); ++at) {
        std::string name = header[at];
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const ColumnName& known : kColumnNames) {
            if (known.name == name) {
                places[static_cast<std::size_t>(known.column)] = at;
            }
        }
    }
    return places;
}

// ISO 14819-2: the quantifier types 0..12 and the update classes 1..39.
constexpr std::uint32_t kLastQuantifierType = 12;
constexpr std::uint32_t kLastUpdateClass = 39;

EventNature NatureOf(std::string_view value) {
    if (value.empty()) {
        return EventNature::Information;
    }
    if (value == "F") {
        return EventNature::Forecast;
    }
    if (value == "S") {
        return EventNature::Silent;
    }
    return value == "C" ? EventNature::Cancellation : EventNature::Unknown;
}

EventUrgency UrgencyOf(std::string_view value) {
    if (value.empty()) {
        return EventUrgency::Normal;
    }
    if (value == "U") {
        return EventUrgency::Urgent;
    }
    return value == "X" ? EventUrgency::ExtremelyUrgent : EventUrgency::Unknown;
}

EventProperties PropertiesOf(const std::vector<std::string>& fields, const ColumnPlaces& places) {
    EventProperties properties;
    const auto value = [&](Column column) -> std::optional<std::string_view> {
        const std::optional<std::size_t> at = places[static_cast<std::size_t>(column)];
        if (!at || *at >= fields.size()) {
            return std::nullopt;
        }
        return std::string_view(fields[*at]);
    };
    if (const auto nature = value(Column::Nature)) {
        properties.nature = NatureOf(*nature);
    }
    if (const auto urgency = value(Column::Urgency)) {
        properties.urgency = UrgencyOf(*urgency);
    }
    if (const auto quantifier = value(Column::Quantifier); quantifier && !quantifier->empty()) {
        if (const auto type = ParseNumber(*quantifier, kLastQuantifierType)) {
            properties.quantifierType = static_cast<std::uint8_t>(*type);
        }
    }
    if (const auto type = value(Column::DurationType)) {
        properties.durationType = *type == "D"   ? EventDurationType::Dynamic
                                  : *type == "L" ? EventDurationType::LongerLasting
                                                 : EventDurationType::Unknown;
    }
    if (const auto directions = value(Column::Directionality)) {
        properties.directionality = *directions == "1"   ? EventDirectionality::OneDirection
                                    : *directions == "2" ? EventDirectionality::BothDirections
                                                         : EventDirectionality::Unknown;
    }
    if (const auto updateClass = value(Column::Class)) {
        const auto number = ParseNumber(*updateClass, kLastUpdateClass);
        properties.updateClass = number ? static_cast<std::uint8_t>(*number) : 0;
    }
    return properties;
}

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
    ColumnPlaces places;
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
            places = FindColumns(fields);
            return;
        }
        if (!code || fields.size() < 2 || fields[1].empty()) {
            skipped.Add(number);
            return;
        }
        const auto event = static_cast<std::uint16_t>(*code);
        list.SetProperties(event, PropertiesOf(fields, places));
        list.Set(event, std::move(fields[1]));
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

const EventProperties& EventList::Properties(std::uint16_t code) const {
    static const EventProperties kUnknown;
    return code < kCodes ? properties_[code] : kUnknown;
}

void EventList::SetProperties(std::uint16_t code, const EventProperties& properties) {
    properties_[code] = properties;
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
