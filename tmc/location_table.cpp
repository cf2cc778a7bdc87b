#include "location_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <functional>
#include <map>
#include <new>
#include <span>
#include <vector>

namespace kelvora {
namespace {

constexpr std::uint32_t kMaxCode = 65535;
constexpr std::uint32_t kMaxNameId = 0xFFFFFFFF;

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// The table's files by upper-case name without extension; .DAT before .TXT when both exist.
std::map<std::string, std::filesystem::path> TableFiles(const std::filesystem::path& directory,
                                                        std::error_code& error) {
    std::map<std::string, std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string extension = Upper(path.extension().string());
        if (extension != ".DAT" && extension != ".TXT") {
            continue;
        }
        const std::string stem = Upper(path.stem().string());
        const auto known = files.find(stem);
        if (known == files.end() || Upper(known->second.extension().string()) == ".TXT") {
            files[stem] = path;
        }
    }
    return files;
}

// The values of one row in the order of the columns asked for; empty for a column the file
// does not have.
using Row = std::span<const std::string_view>;

// The columns that a reader asks of one exchange file, in the order in which its rows hand
// over their values.
struct Columns {
    std::span<const std::string_view> wanted;
    // The first `keys` of them: a file without one of these is passed over.
    std::size_t keys = 1;
    // Others of them that a file should have; it is read without them, with a warning.
    std::span<const std::string_view> needed = {};
};

// One exchange file, line by line: finds the wanted columns in its header line, then hands
// each row to onRow, which returns false for a row it cannot use. A row with fewer fields
// than the header names is skipped: it was cut short, and its fields may not stand under the
// names they belong to.
class ExchangeFile {
public:
    ExchangeFile(const Columns& columns, const std::function<bool(Row)>& onRow)
        : columns_(columns), onRow_(onRow), values_(columns.wanted.size()) {}

    void Line(std::size_t number, std::string_view line) {
        if (!missingKey_.empty() || IsBlankLine(line)) {
            return;
        }
        SplitFields(line, ';', fields_);
        if (headerLine_ == 0) {
            Header(number);
        } else {
            Values(number);
        }
    }

    // One warning for the file, when its header or rows had anything to say.
    void Report(const std::filesystem::path& file, LoadNotes& notes) const {
        std::vector<std::string> parts;
        const std::string where = " in the header line " + std::to_string(headerLine_);
        if (!missingKey_.empty()) {
            parts.push_back("no column " + missingKey_ + where + "; file passed over");
        } else if (missingNeeded_.size() == 1) {
            parts.push_back("no column " + missingNeeded_[0] + where + ", read without it");
        } else if (!missingNeeded_.empty()) {
            parts.push_back("no columns " + Joined(missingNeeded_) + where + ", read without them");
        }
        if (std::string skipped = skipped_.Text(); !skipped.empty()) {
            parts.push_back(std::move(skipped));
        }
        if (!parts.empty()) {
            notes.warnings.push_back(file.filename().string() + ": " + Joined(parts, "; "));
        }
    }

private:
    static std::string Joined(const std::vector<std::string>& parts,
                              std::string_view separator = ", ") {
        std::string text;
        for (const std::string& part : parts) {
            text += (text.empty() ? "" : std::string(separator)) + part;
        }
        return text;
    }

    void Header(std::size_t number) {
        headerLine_ = number;
        // Blank names after the last one come from separators at the end of the line.
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (!fields_[i].empty()) {
                headerFields_ = i + 1;
            }
        }
        for (std::size_t k = 0; k < columns_.wanted.size(); ++k) {
            const std::string_view name = columns_.wanted[k];
            const auto found = std::ranges::find_if(
                fields_, [name](std::string_view field) { return Upper(field) == name; });
            indices_.push_back(found == fields_.end()
                                   ? kAbsent
                                   : static_cast<std::size_t>(found - fields_.begin()));
            if (indices_.back() != kAbsent) {
                continue;
            }
            if (k < columns_.keys && missingKey_.empty()) {
                missingKey_ = name;
            } else if (std::ranges::find(columns_.needed, name) != columns_.needed.end()) {
                missingNeeded_.emplace_back(name);
            }
        }
    }

    void Values(std::size_t number) {
        if (fields_.size() < headerFields_) {
            skipped_.Add(number);
            return;
        }
        for (std::size_t k = 0; k < indices_.size(); ++k) {
            values_[k] = indices_[k] == kAbsent ? std::string_view{} : fields_[indices_[k]];
        }
        if (!onRow_(values_)) {
            skipped_.Add(number);
        }
    }

    static constexpr std::size_t kAbsent = SIZE_MAX;

    const Columns& columns_;
    const std::function<bool(Row)>& onRow_;
    std::size_t headerLine_ = 0;       // 0 until the header line has been read
    std::size_t headerFields_ = 0;     // how many fields a row must have
    std::vector<std::size_t> indices_; // of each wanted column in a row, kAbsent for none
    std::string missingKey_;
    std::vector<std::string> missingNeeded_;
    std::vector<std::string_view> fields_;
    std::vector<std::string_view> values_;
    SkippedLines skipped_;
};

// Reads one exchange file of the table; a file that cannot be read is a warning.
void ReadExchangeFile(const std::filesystem::path& file, const Columns& columns, LoadNotes& notes,
                      const std::function<bool(Row)>& onRow) {
    std::string problem;
    const std::optional<std::string> bytes =
        ReadFileBytes(file, LocationTable::kMaxFileBytes, problem);
    if (!bytes) {
        notes.warnings.push_back("Cannot read " + file.string() + ": " + problem + ".");
        return;
    }
    ExchangeFile reader(columns, onRow);
    ForEachTextLine(*bytes, [&reader](std::size_t number, std::string_view line) {
        reader.Line(number, line);
    });
    reader.Report(file, notes);
}

// Beyond LCD, the columns of each file of locations without which all of its locations would
// lose what their messages are worded with: their names, their road, a road's number and name.
// The other columns read only refine the words (a point's segment, street name and second
// name) or feed the details view (class, type, area), and a trimmed table may leave them out.
constexpr std::array<std::string_view, 1> kAreaColumnsNeeded = {"NID"};
constexpr std::array<std::string_view, 4> kRoadColumnsNeeded = {"ROADNUMBER", "RNID", "N1ID",
                                                                "N2ID"};
constexpr std::array<std::string_view, 5> kSegmentColumnsNeeded = {"ROADNUMBER", "RNID", "N1ID",
                                                                   "N2ID", "ROA_LCD"};
constexpr std::array<std::string_view, 2> kPointColumnsNeeded = {"N1ID", "ROA_LCD"};

// A field that may be empty: 0 when empty, nullopt when it holds something else than a number.
std::optional<std::uint32_t> OptionalNumber(std::string_view text, std::uint32_t max) {
    if (text.empty()) {
        return 0;
    }
    return ParseNumber(text, max);
}

} // namespace

std::string Location::TypeText() const {
    if (locationClass == 0) {
        return {};
    }
    return std::string(1, locationClass) + std::to_string(type) + "." + std::to_string(subtype);
}

const Location* LocationTable::Find(std::uint16_t code) const {
    const auto it = locations_.find(code);
    return it == locations_.end() ? nullptr : &it->second;
}

std::vector<std::uint16_t> LocationTable::Codes() const {
    std::vector<std::uint16_t> codes;
    codes.reserve(locations_.size());
    for (const auto& entry : locations_) {
        codes.push_back(entry.first);
    }
    std::ranges::sort(codes);
    return codes;
}

// Reads the files of one directory into a table; names first, since the other files refer
// to them by their NID.
class LocationTableReader {
public:
    LocationTableReader(std::map<std::string, std::filesystem::path> files, LoadNotes& notes)
        : files_(std::move(files)), notes_(notes) {}

    bool HasLocations() const {
        return std::ranges::any_of(
            std::array{"POINTS", "SEGMENTS", "ROADS", "ADMINISTRATIVEAREA", "OTHERAREAS"},
            [this](const char* name) { return files_.contains(name); });
    }

    void Read(LocationTable& table) {
        ReadNames();
        ReadDataSet(table);
        ReadLocations(table, "ADMINISTRATIVEAREA", kAreaColumnsNeeded);
        ReadLocations(table, "OTHERAREAS", kAreaColumnsNeeded);
        ReadLocations(table, "ROADS", kRoadColumnsNeeded);
        ReadLocations(table, "SEGMENTS", kSegmentColumnsNeeded);
        ReadLocations(table, "POINTS", kPointColumnsNeeded);
        ReadOffsets(table, "POFFSETS");
        ReadOffsets(table, "SOFFSETS");
    }

private:
    const std::filesystem::path* File(const char* name) const {
        const auto it = files_.find(name);
        return it == files_.end() ? nullptr : &it->second;
    }

    std::string Name(std::string_view nid, bool& ok) const {
        const auto id = OptionalNumber(nid, kMaxNameId);
        if (!id) {
            ok = false;
            return {};
        }
        const auto it = names_.find(*id);
        return it == names_.end() ? std::string() : it->second;
    }

    void ReadNames() {
        const auto* file = File("NAMES");
        if (!file) {
            notes_.warnings.push_back("No NAMES file: the locations have no names.");
            return;
        }
        static constexpr std::array<std::string_view, 2> kColumns = {"NID", "NAME"};
        ReadExchangeFile(*file, {.wanted = kColumns, .keys = 2}, notes_, [this](Row row) {
            const auto nid = ParseNumber(row[0], kMaxNameId);
            if (!nid) {
                return false;
            }
            names_.try_emplace(*nid, row[1]);
            return true;
        });
    }

    void ReadDataSet(LocationTable& table) {
        const auto* file = File("LOCATIONDATASETS");
        if (!file) {
            return;
        }
        static constexpr std::array<std::string_view, 1> kColumns = {"TABCD"};
        ReadExchangeFile(*file, {.wanted = kColumns}, notes_, [&table](Row row) {
            const auto number = ParseNumber(row[0], kMaxCode);
            if (number) {
                table.tableNumber_ = static_cast<std::uint16_t>(*number);
            }
            return number.has_value();
        });
    }

    // Areas, roads, segments and points share their columns; each file has those that
    // apply to its class.
    void ReadLocations(LocationTable& table, const char* name,
                       std::span<const std::string_view> needed) {
        const auto* file = File(name);
        if (!file) {
            return;
        }
        enum Column {
            Lcd,
            Class,
            Tcd,
            Stcd,
            RoadNumber,
            Rnid,
            N1id,
            N2id,
            Nid,
            PolLcd,
            RoaLcd,
            SegLcd
        };
        static constexpr std::array<std::string_view, 12> kColumns = {
            "LCD",  "CLASS", "TCD", "STCD",    "ROADNUMBER", "RNID",
            "N1ID", "N2ID",  "NID", "POL_LCD", "ROA_LCD",    "SEG_LCD"};
        ReadExchangeFile(*file, {.wanted = kColumns, .needed = needed}, notes_, [&](Row row) {
            const auto code = ParseNumber(row[Lcd], kMaxCode);
            const auto type = OptionalNumber(row[Tcd], 255);
            const auto subtype = OptionalNumber(row[Stcd], 255);
            const auto area = OptionalNumber(row[PolLcd], kMaxCode);
            const auto road = OptionalNumber(row[RoaLcd], kMaxCode);
            const auto segment = OptionalNumber(row[SegLcd], kMaxCode);
            const std::string_view locationClass = row[Class];
            if (!code || !type || !subtype || !area || !road || !segment ||
                locationClass.size() > 1) {
                return false;
            }
            bool ok = true;
            Location location;
            location.code = static_cast<std::uint16_t>(*code);
            location.locationClass = locationClass.empty() ? ClassOfFile(name) : locationClass[0];
            location.type = static_cast<std::uint8_t>(*type);
            location.subtype = static_cast<std::uint8_t>(*subtype);
            location.roadNumber = std::string(row[RoadNumber]);
            location.roadName = Name(row[Rnid], ok);
            location.firstName = row[Nid].empty() ? Name(row[N1id], ok) : Name(row[Nid], ok);
            location.secondName = Name(row[N2id], ok);
            location.area = static_cast<std::uint16_t>(*area);
            location.road = static_cast<std::uint16_t>(*road);
            location.segment = static_cast<std::uint16_t>(*segment);
            if (!ok) {
                return false;
            }
            table.locations_.insert_or_assign(location.code, std::move(location));
            return true;
        });
    }

    static char ClassOfFile(std::string_view name) {
        if (name == "POINTS") {
            return 'P';
        }
        return name == "ROADS" || name == "SEGMENTS" ? 'L' : 'A';
    }

    void ReadOffsets(LocationTable& table, const char* name) {
        const auto* file = File(name);
        if (!file) {
            return;
        }
        static constexpr std::array<std::string_view, 3> kColumns = {"LCD", "NEG_OFF_LCD",
                                                                     "POS_OFF_LCD"};
        // Without one of the offsets, every extent in its direction would stop at once.
        const Columns columns{.wanted = kColumns, .needed = std::span(kColumns).subspan(1)};
        ReadExchangeFile(*file, columns, notes_, [&table](Row row) {
            const auto code = ParseNumber(row[0], kMaxCode);
            const auto negative = OptionalNumber(row[1], kMaxCode);
            const auto positive = OptionalNumber(row[2], kMaxCode);
            if (!code || !negative || !positive) {
                return false;
            }
            const auto it = table.locations_.find(static_cast<std::uint16_t>(*code));
            if (it != table.locations_.end()) {
                it->second.negativeOffset = static_cast<std::uint16_t>(*negative);
                it->second.positiveOffset = static_cast<std::uint16_t>(*positive);
            }
            return true;
        });
    }

    std::map<std::string, std::filesystem::path> files_;
    LoadNotes& notes_;
    std::unordered_map<std::uint32_t, std::string> names_;
};

void LocationTable::ResolveRoadsAndAreas() {
    for (auto& [code, location] : locations_) {
        if (location.road == 0 && location.segment != 0) {
            if (const Location* segment = Find(location.segment)) {
                location.road = segment->road;
            }
        }
        const Location* road = location.road != 0 ? Find(location.road) : nullptr;
        if (road && location.roadNumber.empty()) {
            location.roadNumber = road->roadNumber;
        }
        if (road && location.roadName.empty()) {
            location.roadName = road->roadName;
        }
        if (const Location* area = location.area != 0 ? Find(location.area) : nullptr) {
            location.areaName = area->firstName;
        }
    }
}

std::optional<LocationTable> LocationTable::Load(const std::filesystem::path& directory,
                                                 LoadNotes& notes) {
    try {
        return LoadDirectory(directory, notes);
    } catch (const std::bad_alloc&) {
        notes.error = "Not enough memory to load the location table in " + directory.string() + ".";
    } catch (const std::exception& e) {
        notes.error =
            "Cannot load the location table in " + directory.string() + ": " + e.what() + ".";
    }
    return std::nullopt;
}

std::optional<LocationTable> LocationTable::LoadDirectory(const std::filesystem::path& directory,
                                                          LoadNotes& notes) {
    std::error_code error;
    auto files = TableFiles(directory, error);
    if (error) {
        notes.error = "Cannot read the location table directory " + directory.string() + ".";
        return std::nullopt;
    }
    LocationTableReader reader(std::move(files), notes);
    if (!reader.HasLocations()) {
        notes.error = "No location table in " + directory.string() +
                      ": it has no POINTS, SEGMENTS, ROADS or area file.";
        return std::nullopt;
    }
    LocationTable table;
    table.locations_.reserve(1 << 16);
    reader.Read(table);
    if (table.locations_.empty()) {
        notes.error = "The location table in " + directory.string() + " holds no locations.";
        return std::nullopt;
    }
    table.ResolveRoadsAndAreas();
    return table;
}

} // namespace kelvora
