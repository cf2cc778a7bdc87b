#pragma once

#include "text_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvora {

// One location of a TMC location table (ISO 14819-3), its names resolved.
struct Location {
    std::uint16_t code = 0;
    char locationClass = 0; // 'P' point, 'L' line (road or segment), 'A' area
    std::uint8_t type = 0;
    std::uint8_t subtype = 0;
    std::string roadNumber; // of the location's road, e.g. "A 3"
    std::string roadName;
    std::string firstName;            // a point's name, a road's or segment's first end
    std::string secondName;           // a road's or segment's second end; mostly empty for points
    std::string areaName;             // the area it lies in
    std::uint16_t area = 0;           // location code of that area
    std::uint16_t road = 0;           // location code of its road, 0 for none
    std::uint16_t segment = 0;        // location code of its segment, 0 for none
    std::uint16_t positiveOffset = 0; // the next location in the positive direction, 0 for none
    std::uint16_t negativeOffset = 0;

    // Class, type and subtype as the tables write them, e.g. "P1.3".
    [[nodiscard]] std::string TypeText() const;
};

// A location table read from a directory in the TMC location table exchange format.
class LocationTable {
public:
    // The most that Load reads of one file: 1 KiB for each of the 65,536 location codes that a
    // table can have (ISO 14819-3 codes are 16 bits), several times what the rows of the
    // largest file, POINTS or NAMES, take. A larger file is passed over with a warning.
    static constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;

    // Reads the semicolon-separated files NAMES, ADMINISTRATIVEAREA, OTHERAREAS, ROADS,
    // SEGMENTS, POINTS, POFFSETS, SOFFSETS and LOCATIONDATASETS of the directory, whichever
    // exist; names in upper or lower case, ending .DAT or .txt. Each file's columns are found
    // by the names in its header line; a row with fewer fields than the header names is
    // skipped. UTF-8 or Latin-1, told apart per file. Throws nothing: what cannot be loaded
    // is said in the notes, an error when no location could be read.
    [[nodiscard]] static std::optional<LocationTable> Load(const std::filesystem::path& directory,
                                                           LoadNotes& notes);

    // The location of the code, or nullptr when the table has none.
    [[nodiscard]] const Location* Find(std::uint16_t code) const;
    [[nodiscard]] std::size_t Size() const { return locations_.size(); }
    // Every location code of the table, in ascending order.
    [[nodiscard]] std::vector<std::uint16_t> Codes() const;
    // The table number (TABCD) of the data set, 0 when none is given.
    [[nodiscard]] std::uint16_t TableNumber() const { return tableNumber_; }

private:
    [[nodiscard]] static std::optional<LocationTable>
    LoadDirectory(const std::filesystem::path& directory, LoadNotes& notes);
    void ResolveRoadsAndAreas();

    std::unordered_map<std::uint16_t, Location> locations_;
    std::uint16_t tableNumber_ = 0;

    friend class LocationTableReader;
};

} // namespace kelvora
