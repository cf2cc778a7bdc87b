// The cost of the RDS status model, its reception quality and the ALERT-C decoder per group, and
// what that is at the 11.4 groups a second a station sends (IEC 62106: 1187.5 bit/s, 104 bits a
// group). The groups are a station's mix as the simulator sends it: in every 60, twenty-one 0A,
// eleven 2A, two 3A (TMC and RadioText Plus), twenty-one 8A and one each of 1A, 10A, 15A, 11A
// (RadioText Plus) and 14A; the TMC messages are single-group ones and multi-group ones with
// several labels at 40 locations, repeated, replaced and now and then cancelled.
//
// kelvora-bench-rds-tmc [GROUPS]   (default 2,000,000)
// Prints "rds_tmc.<name>=<value>" lines on stdout.

#include "decoder.h"
#include "rds_status.h"
#include "reception_quality.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using kelvora::rds::Group;

constexpr std::uint16_t kPi = 0xD392;
constexpr double kGroupsPerSecond = 11.4;

std::uint16_t BlockB(int type, int low) {
    return static_cast<std::uint16_t>(type << 12 | 1 << 10 | 10 << 5 | low);
}

// ISO 14819-1 group 8A: a multi-group message (first group, then one subsequent group with
// additional event 701 and length 4 km) or a single-group one, by turns.
std::vector<Group> TmcGroups(int round) {
    std::vector<Group> groups;
    for (std::uint16_t i = 0; i < 40; ++i) {
        const auto location = static_cast<std::uint16_t>(12001 + i);
        const auto event = static_cast<std::uint16_t>((i + round) % 2 == 0 ? 108 : 101);
        if (i % 2 == 0) {
            const auto ci = static_cast<std::uint16_t>(1 + i % 7);
            groups.push_back(
                {kPi, BlockB(8, ci), static_cast<std::uint16_t>(0x8800 | event), location});
            groups.push_back({kPi, BlockB(8, ci), 0x4224, 0xABD0});
        } else {
            groups.push_back(
                {kPi, BlockB(8, 0x08 | 3), static_cast<std::uint16_t>(0x0800 | event), location});
        }
    }
    groups.push_back({kPi, BlockB(8, 0x08), 0x07FF, 12002}); // cancels
    return groups;
}

std::vector<Group> Stream(std::size_t count) {
    constexpr std::string_view kProgramme =
        "082080820808208082080820808203082080820808208082080R1PLE8283";
    const std::vector<Group> rounds[2] = {TmcGroups(0), TmcGroups(1)};
    constexpr std::string_view kPs = "WDR2    ";
    constexpr std::string_view kText = "WDR 2 - Der Sound des Westens\r  ";
    std::vector<Group> stream;
    std::size_t ps = 0;
    std::size_t text = 0;
    std::size_t traffic = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto pair = [](std::string_view s, std::size_t at) {
            return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) << 8 |
                                              static_cast<std::uint8_t>(s[at + 1]));
        };
        switch (kProgramme[i % kProgramme.size()]) {
        case '0': {
            const auto segment = static_cast<int>(ps++ % 4);
            stream.push_back({kPi, BlockB(0, 0x08 | segment), 0xE781,
                              pair(kPs, static_cast<std::size_t>(segment) * 2)});
            break;
        }
        case '2': {
            const auto segment = static_cast<int>(text++ % 8);
            const auto at = static_cast<std::size_t>(segment) * 4;
            stream.push_back({kPi, BlockB(2, segment), pair(kText, at), pair(kText, at + 2)});
            break;
        }
        case '3':
            // TMC and RadioText Plus on 11A, by turns.
            stream.push_back(i / kProgramme.size() % 2 == 0
                                 ? Group{kPi, BlockB(3, 0x10), 0x0066, 0xCD46}
                                 : Group{kPi, BlockB(3, 0x16), 0x0000, 0x4BD7});
            break;
        case '1': // ECC E0 (variant 0), programme item 18th, 14:30
            stream.push_back({kPi, BlockB(1, 0), 0x00E0, 18 << 11 | 14 << 6 | 30});
            break;
        case 'P': { // PTYN segments
            const auto segment = static_cast<int>(i / kProgramme.size() % 2);
            stream.push_back({kPi, BlockB(10, segment), pair("Popmusik", segment * 4),
                              pair("Popmusik", segment * 4 + 2)});
            break;
        }
        case 'L': { // long PS segments, UTF-8
            const auto segment = static_cast<int>(i / kProgramme.size() % 6);
            constexpr std::string_view kLong = "WDR 2 Rhein und Ruhr\r   ";
            stream.push_back(
                {kPi, BlockB(15, segment), pair(kLong, segment * 4), pair(kLong, segment * 4 + 2)});
            break;
        }
        case 'R': // RadioText Plus: title at 8, 10 long; artist at 20, 6 long; item running
            stream.push_back({kPi, BlockB(11, 0x18),
                              static_cast<std::uint16_t>(1 << 13 | 8 << 7 | 9 << 1),
                              static_cast<std::uint16_t>(20 << 5 | 5 | 4 << 11)});
            break;
        case 'E': { // another network's PS by segments
            const auto variant = static_cast<std::uint16_t>(i / kProgramme.size() % 4);
            stream.push_back({kPi, BlockB(14, variant), pair("WDR 4   ", variant * 2), 0xD394});
            break;
        }
        default:
            const std::vector<Group>& tmc = rounds[traffic / rounds[0].size() % 2];
            stream.push_back(tmc[traffic++ % tmc.size()]);
            break;
        }
    }
    return stream;
}

// Events 101 and 108 of one update class, dynamic; 2047 cancels.
kelvora::EventList Events() {
    kelvora::EventList events;
    kelvora::EventProperties traffic;
    traffic.updateClass = 1;
    traffic.durationType = kelvora::EventDurationType::Dynamic;
    for (const std::uint16_t code : {101, 108}) {
        events.Set(code, "traffic");
        events.SetProperties(code, traffic);
    }
    kelvora::EventProperties cancellation;
    cancellation.nature = kelvora::EventNature::Cancellation;
    events.Set(2047, "message cancelled");
    events.SetProperties(2047, cancellation);
    return events;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2'000'000;
    const std::vector<Group> stream = Stream(count);
    kelvora::rds::Model model;
    kelvora::rds::ReceptionQuality quality;
    const kelvora::EventList events = Events();
    kelvora::alertc::Decoder decoder;
    decoder.SetEventList(&events);
    const kelvora::rds::TimePoint start{};
    const auto at = [&start](std::size_t index) {
        return start + std::chrono::microseconds(87'720) * static_cast<std::int64_t>(index);
    };
    const auto clockStart = std::chrono::steady_clock::now();
    std::uint64_t changes = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const Group& group = stream[i];
        changes += model.Feed(group, at(i)).Any() ? 1 : 0;
        quality.Feed(group, model, at(i));
        if (kelvora::rds::GroupTypeIndex(group.b) == 16) {
            changes += decoder.Feed(group.b, group.c, group.d, at(i)) ? 1 : 0;
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - clockStart;
    const double nsPerGroup =
        std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(count);
    std::printf("rds_tmc.groups=%zu\n", count);
    std::printf("rds_tmc.ns_per_group=%.1f\n", nsPerGroup);
    std::printf("rds_tmc.core_percent_at_11_4=%.5f\n", nsPerGroup * kGroupsPerSecond / 1e9 * 100);
    // What the further groups gave, so that a stream that stopped decoding shows here.
    std::printf("rds_tmc.decoded ecc=%d ptyn=%d long_ps=%d rt_plus_title=%d other_networks=%zu "
                "quality_segments=%llu\n",
                model.Ecc().has_value(), model.Ptyn().Known(), model.LongPs().Complete(),
                model.RtPlusItem(kelvora::rds::kRtPlusTitle).has_value(),
                model.OtherNetworks().size(), static_cast<unsigned long long>(quality.Segments()));
    std::printf("rds_tmc.tmc_messages=%zu complete=%llu replaced=%llu cancelled=%llu\n",
                decoder.Messages().size(),
                static_cast<unsigned long long>(decoder.Counts().completeMessages),
                static_cast<unsigned long long>(decoder.Counts().replaced),
                static_cast<unsigned long long>(decoder.Counts().cancelled));
    std::printf("rds_tmc.changes=%llu\n", static_cast<unsigned long long>(changes));
    return 0;
}
