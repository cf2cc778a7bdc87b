// kelvora-bench-sky --seconds N [--all-systems] [--stand-still] [--no-fix] [--seed S]
//
// Writes the receiver simulator's NMEA sentences of N consecutive seconds to stdout, made by
// the simulator's own unit maker as the live simulator makes them once a second (GGA, GSA per
// system, the GSV sets, RMC, VTG, GLL, ZDA), without its pacing or its RDS, as fast as they
// are read. Each sentence keeps its CR LF; an empty line ends each second. --stand-still is
// the simulator's, without outages. A process of its own, since the simulator's code and the
// program's both define kelvora::NmeaChecksum.

#include "units.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    using namespace kelvora;
    long long seconds = 60;
    UnitSettings settings;
    settings.seed = 7;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--seconds") && hasValue) {
            seconds = std::atoll(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seed") && hasValue) {
            settings.seed = static_cast<std::uint32_t>(std::atoll(argv[++i]));
        } else if (!std::strcmp(argv[i], "--all-systems")) {
            settings.systems = SkySystems::All;
        } else if (!std::strcmp(argv[i], "--stand-still")) {
            settings.standStill = WanderSettings{};
            settings.surroundings = Surroundings{std::nullopt, std::nullopt};
        } else if (!std::strcmp(argv[i], "--no-fix")) {
            settings.noFix = true;
        } else {
            std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    UnitMaker maker(settings);
    // 2026-01-15 00:00:00 UTC.
    const std::int64_t first = 1'768'435'200;
    for (std::int64_t second = first; second < first + seconds; ++second) {
        std::string text;
        for (const Unit& unit : maker.Sentences(second, kAllSentences))
            text += unit.bytes;
        text += '\n';
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
            return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
