#include "location_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace kelvora {
namespace {

constexpr std::uint32_t kMaxCode = 65535;
constexpr std::uint32_t kMaxNameId = 0xFFFFFFFF;

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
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

// Reads one exchange file: finds the wanted columns in its header line, then hands each row
// to onRow, which returns false for a row it cannot use. The first `required` columns must
// exist in the header and be present in every row.
void ReadExchangeFile(const std::filesystem::path& file, std::span<const std::string_view> wanted,
                      std::size_t required, LoadNotes& notes,
                      const std::function<bool(Row)>& onRow) {
    const std::optional<std::string> text = ReadTextFile(file);
    if (!text) {
        notes.warnings.push_back("Cannot read " + file.string() + ".");
        return;
    }
    std::vector<std::size_t> columns;
    std::vector<std::string_view> values(wanted.size());
    SkippedLines skipped;
    bool missingColumn = false;
    std::vector<std::string_view> fields;
    ForEachLine(*text, [&](std::size_t number, std::string_view line) {
        if (missingColumn || IsBlankLine(line)) {
            return;
        }
        SplitFields(line, ';', fields);
        if (columns.empty()) {
            for (std::size_t k = 0; k < wanted.size(); ++k) {
                std::size_t index = SIZE_MAX;
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    if (Upper(std::string(fields[i])) == wanted[k]) {
                        index = i;
                        break;
                    }
                }
                if (index == SIZE_MAX && k < required) {
                    notes.warnings.push_back(file.filename().string() + ": no column " +
                                             std::string(wanted[k]) + " in the header line " +
                                             std::to_string(number) + "; file passed over");
                    missingColumn = true;
                    return;
                }
                columns.push_back(index);
            }
            return;
        }
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            const std::size_t index = columns[k];
            const bool present = index < fields.size();
            if (!present && k < required) {
                skipped.Add(number);
                return;
            }
            values[k] = present ? fields[index] : std::string_view{};
        }
        if (!onRow(values)) {
            skipped.Add(number);
        }
    });
    skipped.Report(file, notes);
}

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
        ReadLocations(table, "ADMINISTRATIVEAREA");
        ReadLocations(table, "OTHERAREAS");
        ReadLocations(table, "ROADS");
        ReadLocations(table, "SEGMENTS");
        ReadLocations(table, "POINTS");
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
        ReadExchangeFile(*file, kColumns, 2, notes_, [this](Row row) {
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
        ReadExchangeFile(*file, kColumns, 1, notes_, [&table](Row row) {
            const auto number = ParseNumber(row[0], kMaxCode);
            if (number) {
                table.tableNumber_ = static_cast<std::uint16_t>(*number);
            }
            return number.has_value();
        });
    }

    // Areas, roads, segments and points share their columns; each file has those that
    // apply to its class.
    void ReadLocations(LocationTable& table, const char* name) {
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
        ReadExchangeFile(*file, kColumns, 1, notes_, [&](Row row) {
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
        ReadExchangeFile(*file, kColumns, 1, notes_, [&table](Row row) {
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
