/*
 * Builds what the simulated receiver sends: each unit pairs the bytes for the line with the trace
 * text that describes them. Live sentences come from ViewAt, which passes the sky's view through
 * standstill, loss of fix and restart, while live groups come from the RDS source and can give way
 * to a distant station's or move to another PI code. Flood units bypass the restart and the PI
 * changes. One shared random generator decides damaged checksums and noise, so what is drawn
 * depends on the order of calls. Tally counts units by kind as the caller hands them over.
 */
#include "units.h"

#include "commands.h"

namespace kelvora {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Four upper-case hexadecimal digits, as PI codes are written.
std::string HexWord(std::uint16_t word) {
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) {
        // The shift binds before the &, so each turn picks one digit, the top one first: 0x1A2B
        // gives 1, A, 2, B.
        text.push_back(kHexDigits[word >> shift & 0x0F]);
    }
    return text;
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::string HexTrace(std::string_view tag, std::span<const std::uint8_t> bytes) {
    std::string line(tag);
    for (std::uint8_t byte : bytes) {
        line.push_back(' ');
        line.push_back(kHexDigits[byte >> 4]);
        line.push_back(kHexDigits[byte & 0x0F]);
    }
    return line;
}

// The parts draw from generators of their own, so turning on noise, say, does not change the sky.
// seed + 3 is left to the simulator's flood mix.
UnitMaker::UnitMaker(const UnitSettings& settings)
    : settings_(settings), random_(settings.seed), floodSky_(settings.seed + 1),
      sky_(settings.seed + 1, settings.systems, settings.surroundings), rds_(settings.seed + 2) {
    rds_.LoseTmcGroup(settings.loseTmcGroup);
    if (settings.standStill) {
        wander_.emplace(settings.seed + 4, *settings.standStill);
    }
}

void UnitMaker::Reset(ResetKind kind, double atSeconds, double ttffSeconds) {
    restart_.Begin(kind, atSeconds, ttffSeconds);
}

std::vector<Unit> UnitMaker::StartupNotices() {
    std::vector<Unit> units;
    for (std::string_view body : StartupBodies()) {
        Unit unit;
        unit.kind = UnitKind::Notice;
        unit.bytes = CompleteSentence(body);
        unit.trace = "NMEA " + unit.bytes.substr(0, unit.bytes.size() - 2) + "\n";
        units.push_back(std::move(unit));
    }
    return units;
}

// Call it once for a second: Shape counts the fixes it reports, so a second call would turn the 2D
// cycle after a restart into a 3D one. The restart comes last so that it acts on what the earlier
// steps left.
SkyView UnitMaker::ViewAt(std::int64_t utcSeconds) {
    SkyView view = sky_.At(utcSeconds);
    if (wander_) {
        const Fix driving = view.fix;
        view.fix = StandingAt(utcSeconds, wander_->At(static_cast<double>(utcSeconds)));
        // Standing still changes where the receiver is, not which satellites it sees, so validity
        // and the DOP figures stay those of the sky's own fix.
        view.fix.valid = driving.valid;
        view.fix.pdop = driving.pdop;
        view.fix.hdop = driving.hdop;
        view.fix.vdop = driving.vdop;
    }
    if (settings_.noFix) {
        view = WithoutFix(std::move(view));
    }
    return restart_.Shape(std::move(view), utcSeconds);
}

std::vector<Unit> UnitMaker::Sentences(std::int64_t utcSeconds,
                                       const SentenceSelection& selection) {
    constexpr std::string_view kCombined = "GN";
    // The sentences are all built from this one view, so they agree on time, position and
    // satellites.
    const SkyView view = ViewAt(utcSeconds);
    const Fix& fix = view.fix;
    const auto selected = [&](SentenceType type) {
        return selection[static_cast<std::size_t>(type)];
    };
    std::vector<Unit> units;
    if (selected(SentenceType::Gga)) {
        units.push_back(Sentence(SentenceType::Gga, GgaBody(kCombined, fix, view.Used())));
    }
    if (selected(SentenceType::Gsa)) {
        // SBAS satellites only correct the others here; none is in the solution.
        for (GnssSystem system : SystemsOf(view.systems)) {
            if (system != GnssSystem::Sbas) {
                units.push_back(Sentence(
                    SentenceType::Gsa, GsaBody(kCombined, fix, view.Of(system), SystemId(system))));
            }
        }
    }
    if (selected(SentenceType::Gsv)) {
        for (const GsvSet& set : GsvSets(view, settings_.sharedGnGsv)) {
            for (const std::string& body : GsvBodies(set.talker, set.satellites, set.signalId)) {
                units.push_back(Sentence(SentenceType::Gsv, body));
            }
        }
    }
    if (selected(SentenceType::Rmc)) {
        units.push_back(Sentence(SentenceType::Rmc, RmcBody(kCombined, fix)));
    }
    if (selected(SentenceType::Vtg)) {
        units.push_back(Sentence(SentenceType::Vtg, VtgBody(kCombined, fix)));
    }
    if (selected(SentenceType::Gll)) {
        units.push_back(Sentence(SentenceType::Gll, GllBody(kCombined, fix)));
    }
    if (selected(SentenceType::Zda)) {
        units.push_back(Sentence(SentenceType::Zda, ZdaBody(kCombined, fix)));
    }
    return units;
}

// Uses a sky of its own, so neither restart, standstill nor the sentence selection affects a
// flood. Fix and satellites come separately here, so the lack of a fix has to be set in both.
std::vector<Unit> UnitMaker::FloodSentences(std::int64_t utcSeconds) {
    constexpr std::string_view kGps = "GP";
    Fix fix = floodSky_.FixAt(utcSeconds);
    std::vector<Satellite> satellites = floodSky_.SatellitesAt(utcSeconds);
    if (settings_.noFix) {
        fix.valid = false;
        ClearUsed(satellites);
    }
    std::vector<Unit> units;
    units.push_back(Sentence(SentenceType::Gga, GgaBody(kGps, fix, UsedCount(satellites))));
    units.push_back(Sentence(SentenceType::Gsa, GsaBody(kGps, fix, satellites)));
    for (const std::string& body : GsvBodies(kGps, satellites)) {
        units.push_back(Sentence(SentenceType::Gsv, body));
    }
    units.push_back(Sentence(SentenceType::Rmc, RmcBody(kGps, fix)));
    units.push_back(Sentence(SentenceType::Vtg, VtgBody(kGps, fix)));
    return units;
}

Unit UnitMaker::Sentence(SentenceType type, std::string_view body) {
    Unit unit;
    unit.kind = UnitKind::Sentence;
    unit.type = type;
    unit.badChecksum = random_.Chance(settings_.badChecksumPercent);
    // 1 + Below(255) runs from 1 to 255, so a damaged sentence cannot be given 0, the value a good
    // one gets.
    const auto error = static_cast<std::uint8_t>(unit.badChecksum ? 1 + random_.Below(255) : 0);
    unit.bytes = CompleteSentence(body, error);
    unit.trace = "NMEA " + unit.bytes.substr(0, unit.bytes.size() - 2) + "\n";
    return unit;
}

Unit UnitMaker::Group(const Station& station, std::int64_t utcSeconds) {
    const std::uint64_t index = groups_++;
    if (settings_.oddPi && (index + 1) % kOddPiEvery == 0) {
        return OddPiGroup();
    }
    // IEC 62106: a group is 104 bits at 1187.5 bit/s, so group n starts n * 208 / 2375 s
    // after the first.
    const bool changed =
        settings_.piChangeSeconds &&
        index * 208 >= static_cast<std::uint64_t>(*settings_.piChangeSeconds) * 2375;
    // Time is counted in groups, odd ones included, not read from the clock: for 10 s the test is
    // index * 208 >= 23750, which 114 fails with 23712 and 115 passes with 23920.
    const Station& sending = changed ? NextStation(station) : station;
    Unit unit = GroupUnit(rds_.Next(sending, utcSeconds));
    if (changed && !piChanged_) {
        piChanged_ = true;
        unit.trace +=
            "RDS pi-change pi=" + HexWord(sending.pi) + " ps=\"" + std::string(sending.ps) + "\"\n";
    }
    return unit;
}

// rds_ is not touched, so the tuned station's own sequence goes on where it was. Four of these
// groups, segments 0 to 3, carry the distant station's whole PS name.
Unit UnitMaker::OddPiGroup() {
    const Station& distant = DistantStation();
    const int segment = oddPiSegment_;
    oddPiSegment_ = (oddPiSegment_ + 1) % 4;
    Unit unit = GroupUnit(StationGroup{PsGroup(distant, segment, false), std::nullopt});
    unit.trace += "RDS odd-pi pi=" + HexWord(distant.pi) + "\n";
    return unit;
}

// Leaves groups_ alone, so odd PI codes and the PI change do not occur in a flood.
Unit UnitMaker::FloodGroup(const Station& station) {
    return GroupUnit(rds_.NextPsOrTmc(station));
}

Unit UnitMaker::GroupUnit(const StationGroup& next) {
    const auto frame = GroupFrame(next.group);
    Unit unit;
    unit.kind = UnitKind::Group;
    unit.bytes = AsText(frame);
    unit.trace = HexTrace("FRAME", frame) + "\n";
    if (next.tmc) {
        unit.trace += DescribeTmc(*next.tmc) + "\n";
    }
    return unit;
}

Unit UnitMaker::Reply(std::span<const std::uint8_t> frame) {
    Unit unit;
    unit.kind = UnitKind::Reply;
    unit.bytes = AsText(frame);
    unit.trace = HexTrace("REPLY", frame) + "\n";
    return unit;
}

std::optional<Unit> UnitMaker::NoiseAfterUnit() {
    if (!random_.Chance(settings_.noisePercent)) {
        return std::nullopt;
    }
    Unit unit;
    unit.kind = UnitKind::Noise;
    const std::uint32_t length = 3 + random_.Below(10);
    for (std::uint32_t i = 0; i < length; ++i) {
        unit.bytes.push_back(static_cast<char>(NoiseByte()));
    }
    // Traced before the line end is added, so the trace shows just the 3 to 12 noise bytes; the
    // line end keeps them from running into a sentence that follows.
    unit.trace = HexTrace("NOISE", BytesOf(unit.bytes)) + "\n";
    unit.bytes.append("\r\n");
    return unit;
}

std::uint8_t UnitMaker::NoiseByte() {
    // Without 0x3F and "$" noise starts no frame and no sentence, without CR and LF it ends no
    // line early, and without upper-case letters it never spells a sentence type.
    for (;;) {
        // A refused byte is drawn again rather than replaced, which leaves the 226 allowed values
        // equally likely.
        const auto byte = static_cast<std::uint8_t>(random_.Below(256));
        if (byte != kFrameDelimiter && byte != '$' && byte != '\r' && byte != '\n' &&
            !(byte >= 'A' && byte <= 'Z')) {
            return byte;
        }
    }
}

// Notices count as lines but have no good or bad entry, so lines can exceed the sum of those.
// Dropped units are counted by the simulator, not here.
void Tally::Count(const Unit& unit) {
    switch (unit.kind) {
    case UnitKind::Sentence:
        ++lines;
        ++(unit.badChecksum ? bad : good)[static_cast<std::size_t>(unit.type)];
        break;
    case UnitKind::Notice:
        ++lines;
        break;
    case UnitKind::Group:
        ++frames;
        break;
    case UnitKind::Reply:
        ++replies;
        break;
    case UnitKind::Noise:
        ++noise;
        break;
    }
}

std::string Tally::Summary() const {
    std::string text = "units sent: lines=" + std::to_string(lines) +
                       " frames=" + std::to_string(frames) + " replies=" + std::to_string(replies) +
                       " noise=" + std::to_string(noise) + " dropped=" + std::to_string(dropped) +
                       "\n";
    for (SentenceType type : kSentenceTypes) {
        const auto index = static_cast<std::size_t>(type);
        text += std::string(SentenceTypeName(type)) + " good=" + std::to_string(good[index]) +
                " bad=" + std::to_string(bad[index]) + "\n";
    }
    return text;
}

} // namespace kelvora
