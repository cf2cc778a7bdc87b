// kelvora-bench-location-table [--locations N] [--reps R] [--work DIR]
//
// Generates a location table of a country's size in the TMC location table exchange format
// (ISO 14819-3; 60,000 locations by default: roads, segments and points with their offsets,
// areas, Latin-1 names) and times LocationTable::Load on it. Prints key=value lines.

#include "location_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kPointsPerSegment = 18;
constexpr int kSegmentsPerRoad = 5;
constexpr int kAreas = 400;

struct Counts {
    int areas = 0;
    int roads = 0;
    int segments = 0;
    int points = 0;
    [[nodiscard]] int Total() const { return areas + roads + segments + points; }
};

// Names as the German tables write them, in Latin-1: "Kreuz Mülheim-Süd 123".
std::string Name(int i) {
    static const char* const kStems[] = {"Kreuz M\xFClheim-S\xFC"
                                         "d",
                                         "K\xF6ln-Porz", "Dreieck D\xFCsseldorf-Nord",
                                         "Stra\xDF"
                                         "enhaus",
                                         "Anschlussstelle Gro\xDF-Gerau"};
    return std::string(kStems[i % 5]) + " " + std::to_string(i);
}

Counts WriteTable(const fs::path& dir, int locations) {
    fs::create_directories(dir);
    Counts counts;
    counts.areas = kAreas;
    const int perRoad = 1 + kSegmentsPerRoad * (1 + kPointsPerSegment);
    counts.roads = (locations - kAreas) / perRoad;
    counts.segments = counts.roads * kSegmentsPerRoad;
    counts.points = locations - counts.areas - counts.roads - counts.segments;

    std::ofstream names(dir / "NAMES.DAT", std::ios::binary);
    names << "CID;LID;NID;NAME;NCOMMENT;OFFICIALNAME\r\n";
    const int nameCount = counts.Total();
    for (int nid = 1; nid <= nameCount; ++nid) {
        names << "58;1;" << nid << ";" << Name(nid) << ";;\r\n";
    }

    std::ofstream areas(dir / "ADMINISTRATIVEAREA.DAT", std::ios::binary);
    areas << "CID;TABCD;LCD;CLASS;TCD;STCD;NID;POL_LCD\r\n";
    for (int a = 1; a <= counts.areas; ++a) {
        areas << "58;1;" << a << ";A;8;0;" << a << ";" << (a > 1 ? 1 : 0) << "\r\n";
    }

    std::ofstream roads(dir / "ROADS.DAT", std::ios::binary);
    roads << "CID;TABCD;LCD;CLASS;TCD;STCD;ROADNUMBER;RNID;N1ID;N2ID;POL_LCD;PES_LEV\r\n";
    std::ofstream segments(dir / "SEGMENTS.DAT", std::ios::binary);
    segments
        << "CID;TABCD;LCD;CLASS;TCD;STCD;ROADNUMBER;RNID;N1ID;N2ID;ROA_LCD;SEG_LCD;POL_LCD\r\n";
    std::ofstream soffsets(dir / "SOFFSETS.DAT", std::ios::binary);
    soffsets << "CID;TABCD;LCD;NEG_OFF_LCD;POS_OFF_LCD\r\n";
    std::ofstream points(dir / "POINTS.DAT", std::ios::binary);
    points << "CID;TABCD;LCD;CLASS;TCD;STCD;JUNCTIONNUMBER;RNID;N1ID;N2ID;POL_LCD;OTH_LCD;"
              "SEG_LCD;ROA_LCD;INPOS;INNEG;OUTPOS;OUTNEG;PRESENTPOS;PRESENTNEG;DIVERSIONPOS;"
              "DIVERSIONNEG;XCOORD;YCOORD;INTERRUPTSROAD;URBAN\r\n";
    std::ofstream poffsets(dir / "POFFSETS.DAT", std::ios::binary);
    poffsets << "CID;TABCD;LCD;NEG_OFF_LCD;POS_OFF_LCD\r\n";

    int code = counts.areas + 1;
    int pointsLeft = counts.points;
    for (int r = 0; r < counts.roads; ++r) {
        const int road = code++;
        const int area = 1 + r % counts.areas;
        roads << "58;1;" << road << ";L;1;1;A " << r + 1 << ";;" << road << ";" << road + 1 << ";"
              << area << ";0\r\n";
        for (int s = 0; s < kSegmentsPerRoad; ++s) {
            const int segment = code++;
            segments << "58;1;" << segment << ";L;3;0;A " << r + 1 << ";;" << segment << ";"
                     << segment + 1 << ";" << road << ";;" << area << "\r\n";
            soffsets << "58;1;" << segment << ";" << (s > 0 ? segment - 1 - kPointsPerSegment : 0)
                     << ";" << (s + 1 < kSegmentsPerRoad ? segment + 1 + kPointsPerSegment : 0)
                     << "\r\n";
            const bool lastSegment = r + 1 == counts.roads && s + 1 == kSegmentsPerRoad;
            const int here = lastSegment ? pointsLeft : std::min(kPointsPerSegment, pointsLeft);
            for (int p = 0; p < here; ++p) {
                const int point = code++;
                points << "58;1;" << point << ";P;1;3;" << p + 1 << ";;" << point << ";;" << area
                       << ";;" << segment << ";" << road
                       << ";1;1;1;1;1;1;;;+00695345;+5093867;0;0\r\n";
                poffsets << "58;1;" << point << ";" << (p > 0 ? point - 1 : 0) << ";"
                         << (p + 1 < here ? point + 1 : 0) << "\r\n";
            }
            pointsLeft -= here;
        }
    }
    std::ofstream dataSets(dir / "LOCATIONDATASETS.DAT", std::ios::binary);
    dataSets << "CID;TABCD;DCOMMENT;VERSION;VERSIONDESCRIPTION\r\n58;1;generated;1.0;bench\r\n";
    return counts;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int locations = 60000;
    int reps = 7;
    fs::path work = fs::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--locations") == 0) {
            locations = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--reps") == 0) {
            reps = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--work") == 0) {
            work = argv[i + 1];
        }
    }
    if (locations > 65535 - kAreas || locations < 2 * kAreas) {
        std::fprintf(stderr, "%s: --locations must lie in %d..%d\n", argv[0], 2 * kAreas,
                     65535 - kAreas);
        return 2;
    }
    const fs::path dir = work / ("kelvora-location-table-" + std::to_string(locations));
    fs::remove_all(dir);
    const Counts counts = WriteTable(dir, locations);

    std::vector<double> ms;
    std::size_t loaded = 0;
    for (int rep = 0; rep < reps; ++rep) {
        kelvora::LoadNotes notes;
        const auto start = std::chrono::steady_clock::now();
        const auto table = kelvora::LocationTable::Load(dir, notes);
        const auto end = std::chrono::steady_clock::now();
        if (!table || !notes.warnings.empty()) {
            std::fprintf(stderr, "%s: the generated table did not load cleanly: %s\n", argv[0],
                         table ? notes.warnings.front().c_str() : notes.error.c_str());
            return 1;
        }
        loaded = table->Size();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        bytes += entry.file_size();
    }
    fs::remove_all(dir);
    std::printf("locations.generated=%d\nlocations.loaded=%zu\nlocations.points=%d\n"
                "locations.bytes=%ju\nlocations.reps=%d\nlocations.load_ms=%.1f\n"
                "locations.load_ms_max=%.1f\n",
                counts.Total(), loaded, counts.points, bytes, reps, Median(ms),
                *std::max_element(ms.begin(), ms.end()));
    return loaded == static_cast<std::size_t>(counts.Total()) ? 0 : 1;
}
