// Feeds arbitrary bytes to the receiver status models as the receive path would: the input's
// lines (up to each LF) to the GNSS model, and each run of eight bytes, framed by 0x3F, as an
// RDS group to the RDS model; then reads every figure and text a view shows and checks that
// the values stay in their ranges.
//
// When the input's first byte is even, every group carries the same PI code, so that the
// model applies all of them; after each group its PS and RadioText are compared with a small
// reference built here from the segments fed, and the reception quality must have counted every
// segment. With an odd first byte the blocks stay as given and the PI confirmation and the
// station's loss are exercised.

#include "receiver_status.h"
#include "satellite_view.h"
#include "status_text.h"

#include "rds_charset.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace kelvora {
namespace {

[[noreturn]] void Fail(const char* condition, int line) {
    std::fprintf(stderr, "fuzz_status.cpp:%d: check failed: %s\n", line, condition);
    std::abort();
}

#define CHECK(condition) ((condition) ? void(0) : Fail(#condition, __LINE__))

constexpr std::uint16_t kFixedPi = 0xD392;

// PS per segment: the characters shown and those that arrived last. The first arrival is
// shown, and later ones once they arrive twice in a row.
class ReferencePs {
public:
    using Pair = std::array<std::uint8_t, 2>;

    void Store(std::size_t segment, Pair chars) {
        if (!received_[segment] || chars == last_[segment])
            shown_[segment] = chars;
        last_[segment] = chars;
        received_[segment] = true;
    }

    void Compare(const rds::PsName& ps) const {
        bool all = true;
        bool pending = false;
        for (std::size_t segment = 0; segment < 4; ++segment) {
            all = all && received_[segment];
            pending = pending || last_[segment] != shown_[segment];
            for (std::size_t k = 0; k < 2; ++k) {
                CHECK(ps.Name()[segment * 2 + k] == shown_[segment][k]);
                CHECK(ps.Receiving()[segment * 2 + k] == last_[segment][k]);
            }
        }
        CHECK(ps.Known() == all);
        CHECK(ps.Pending() == pending);
    }

private:
    static constexpr Pair kBlank = {' ', ' '};
    std::array<Pair, 4> shown_{kBlank, kBlank, kBlank, kBlank};
    std::array<Pair, 4> last_{kBlank, kBlank, kBlank, kBlank};
    std::array<bool, 4> received_{};
};

// RadioText: 64 characters in 16 segments of four (2A) or 32 in segments of two (2B). Another
// A/B flag or version starts a new text, and so does a segment that comes back changed, from
// that segment on. A carriage return ends the text.
class ReferenceRadioText {
public:
    void Store(bool versionB, bool abFlag, std::size_t segment,
               std::span<const std::uint8_t> chars) {
        if (!known_ || versionB != versionB_ || abFlag != abFlag_) {
            StartOver();
            known_ = true;
            versionB_ = versionB;
            abFlag_ = abFlag;
        }
        const std::size_t at = segment * chars.size();
        if (received_[segment] && !std::equal(chars.begin(), chars.end(), chars_.begin() + at))
            StartOver();
        std::copy(chars.begin(), chars.end(), chars_.begin() + static_cast<std::ptrdiff_t>(at));
        received_[segment] = true;
    }

    void Compare(const rds::RadioText& text) const {
        CHECK(text.Known() == known_);
        if (!known_)
            return;
        CHECK(text.IsVersionB() == versionB_);
        CHECK(text.AbFlag() == abFlag_);
        const std::size_t length = versionB_ ? 32 : 64;
        const std::size_t segmentLength = versionB_ ? 2 : 4;
        const std::size_t end = static_cast<std::size_t>(
            std::find(chars_.begin(), chars_.begin() + static_cast<std::ptrdiff_t>(length), '\r') -
            chars_.begin());
        const std::span<const std::uint8_t> got = text.Text();
        CHECK(got.size() == end);
        CHECK(std::equal(got.begin(), got.end(), chars_.begin()));
        bool complete = true;
        for (std::size_t segment = 0; segment <= std::min(end, length - 1) / segmentLength;
             ++segment)
            complete = complete && received_[segment];
        CHECK(text.Complete() == complete);
        CHECK(RadioTextText(text) == Shown(end, segmentLength));
    }

private:
    void StartOver() {
        chars_.fill(' ');
        received_ = {};
    }

    // Received characters as UTF-8, U+2591 for those of missing segments, trailing received
    // spaces left out.
    [[nodiscard]] std::string Shown(std::size_t end, std::size_t segmentLength) const {
        const auto received = [&](std::size_t at) { return received_[at / segmentLength]; };
        while (end > 0 && chars_[end - 1] == ' ' && received(end - 1))
            --end;
        std::string out;
        for (std::size_t at = 0; at < end; ++at) {
            if (received(at))
                rds::AppendCharUtf8(out, chars_[at]);
            else
                out += "\u2591";
        }
        return out;
    }

    std::array<std::uint8_t, 64> chars_{};
    std::array<bool, 16> received_{};
    bool known_ = false;
    bool versionB_ = false;
    bool abFlag_ = false;
};

// Stores in the references what IEC 62106 groups 0A, 0B, 2A and 2B carry.
void Reference(const rds::Group& group, ReferencePs& ps, ReferenceRadioText& text) {
    const unsigned type = rds::GroupTypeIndex(group.b);
    const auto high = [](std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); };
    const auto low = [](std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFF); };
    const bool abFlag = (group.b & 0x10) != 0;
    if (type == 0 || type == 1) {
        ps.Store(group.b & 0x3, {high(group.d), low(group.d)});
    } else if (type == 4) {
        const std::array<std::uint8_t, 4> chars = {high(group.c), low(group.c), high(group.d),
                                                   low(group.d)};
        text.Store(false, abFlag, group.b & 0xF, chars);
    } else if (type == 5) {
        const std::array<std::uint8_t, 2> chars = {high(group.d), low(group.d)};
        text.Store(true, abFlag, group.b & 0xF, chars);
    }
}

void CheckSatellites(const gnss::Model& model, gnss::TimePoint now) {
    for (const gnss::SignalReport& s : model.Signals()) {
        CHECK(!s.elevation || (*s.elevation >= 0 && *s.elevation <= 90));
        CHECK(!s.azimuth || (*s.azimuth >= 0 && *s.azimuth <= 359));
        CHECK(!s.snr || (*s.snr >= 0 && *s.snr <= 99));
    }
    const gnss::Summary summary = model.Summarize(now);
    int inView = 0;
    for (gnss::System system : gnss::kSystems)
        inView += summary.Of(system).inView;
    CHECK(inView == summary.inView);
    CHECK(!summary.used || *summary.used >= 0);
    for (gnss::System system : gnss::kSystems)
        CHECK(!summary.Of(system).used || *summary.Of(system).used >= 0);
    // Position, altitude and motion are current only with a current fix.
    for (gnss::Figure figure :
         {gnss::Figure::Position, gnss::Figure::Altitude, gnss::Figure::Motion})
        CHECK(!model.IsCurrent(figure, now) ||
              (model.IsCurrent(gnss::Figure::Fix, now) &&
               model.CurrentFix().dimension != gnss::FixDimension::NoFix));
    CHECK(model.StaleAfter() >= gnss::kMinStaleAfter);
    for (const SatelliteView& view : ViewSatellites(model.Signals()))
        CHECK(!SatelliteLabel(view.system, view.svid).empty());
}

void ReadTexts(const ReceiverStatus& status, gnss::TimePoint now) {
    const gnss::Fix& fix = status.Gnss().CurrentFix();
    std::size_t length = FixText(fix).size() + UtcText(fix).size() + PositionText(fix).size() +
                         PositionForCopy(fix).size() + AltitudeText(fix).size() +
                         MotionText(fix).size() + DopText(fix).size() +
                         SatelliteCountText(status.Gnss().Summarize(now)).size();
    const rds::Model& rds = status.Rds();
    length += PiText(rds.Pi()).size() + PsText(rds.Ps()).size() + PtyText(rds.Pty()).size() +
              FlagsText(rds.Tp(), rds.Ta(), rds.Music()).size() + RadioTextText(rds.Text()).size() +
              ClockTimeText(rds.ClockTime()).size() + AfText(rds.AfList()).size() +
              TmcServiceText(rds).size();
    // PS 8 and RadioText 64 characters, at most 3 UTF-8 bytes each, and 25 AFs.
    CHECK(length < 2000);
    CHECK(rds.AfList().size() <= rds::kAfCapacity);
    // The further groups' texts: the long PS's 32 bytes at most 3 UTF-8 bytes each (an
    // ill-formed byte becomes U+FFFD, three bytes), the RT+ item two parts of the RadioText,
    // and eight other networks with an 8-character PS each.
    std::size_t further = RbdsCallLettersText(rds.Pi()).size() + PtynText(rds.Ptyn()).size() +
                          LongPsText(rds.LongPs()).size() + RtPlusItemText(rds).size() +
                          CountryText(rds.Pi(), rds.Ecc()).size() +
                          LanguageText(rds.Language()).size() + PinText(rds.Pin()).size() +
                          DiText(rds.Di()).size() + VersionsText(rds.VersionsSent()).size();
    for (const rds::Oda& oda : rds.OdaList())
        further += OdaText(oda).size();
    for (const rds::OtherNetwork& network : rds.OtherNetworks())
        further += OtherNetworkText(network).size();
    CHECK(further < 2000);
    CHECK(rds.OtherNetworks().size() <= rds::kEonCapacity);
    CHECK(rds.GroupsPerSecond(now) >= 0.0);
    if (const auto& clock = rds.ClockTime()) {
        // IEC 62106 group 4A, as the model takes it: 1990-01-01 .. 2099-12-31, offsets of the
        // time zones in use, -12 h .. +14 h.
        CHECK(clock->mjd >= 47892 && clock->mjd <= 88068);
        CHECK(clock->localOffset <= std::chrono::hours(14) &&
              clock->localOffset >= -std::chrono::hours(12));
    }
}

// The reception quality says no more segments out of sequence than it counted, nor a negative
// share.
void CheckQuality(const rds::ReceptionQuality& quality, gnss::TimePoint now) {
    CHECK(ReceptionQualityText(quality, now).size() < 200);
    CHECK(quality.Share(now).value_or(0.0) >= 0.0);
    CHECK(quality.OutOfSequence() <= quality.Segments());
}

// Whatever arrived, a station that sent nothing for a while is not current.
void CheckLost(ReceiverStatus& status, gnss::TimePoint later) {
    status.Tick(later);
    const rds::Model& rds = status.Rds();
    CHECK(rds.StationReception(later) != rds::Reception::Receiving);
    for (std::size_t figure = 0; figure < rds::kFigureCount; ++figure)
        CHECK(!rds.IsCurrent(static_cast<rds::Figure>(figure), later));
}

} // namespace
} // namespace kelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    const std::span<const std::uint8_t> input(data, size);
    gnss::TimePoint now{};
    ReceiverStatus status(now);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '\n')
            continue;
        now += std::chrono::milliseconds(input[lineStart] % 64 * 50);
        status.FeedNmeaLine(input.subspan(lineStart, i + 1 - lineStart), now);
        lineStart = i + 1;
    }
    const bool onePi = !input.empty() && input.front() % 2 == 0;
    ReferencePs ps;
    ReferenceRadioText text;
    std::size_t groups = 0;
    std::uint64_t segments = 0; // groups 0A, 0B, 2A and 2B
    for (std::size_t at = 0; at + 8 <= input.size(); at += 8) {
        std::array<std::uint8_t, 10> frame{};
        frame.front() = 0x3F;
        frame.back() = 0x3F;
        for (std::size_t k = 0; k < 8; ++k)
            frame[k + 1] = input[at + k];
        if (onePi) {
            frame[1] = kFixedPi >> 8;
            frame[2] = kFixedPi & 0xFF;
        }
        now += std::chrono::milliseconds(88);
        status.FeedFrame(frame, now);
        ++groups;
        if (!onePi)
            continue;
        const rds::Group group = *rds::ReadGroup(frame);
        Reference(group, ps, text);
        const unsigned type = rds::GroupTypeIndex(group.b);
        segments += type == 0 || type == 1 || type == 4 || type == 5 ? 1 : 0;
        // The first group waits for the second to confirm its PI code; then both are applied.
        if (groups < 2)
            continue;
        CHECK(status.Rds().Pi() == kFixedPi);
        // The reception quality takes every group the model applied, the first one too.
        CHECK(status.RdsQuality().Segments() == segments);
        ps.Compare(status.Rds().Ps());
        text.Compare(status.Rds().Text());
    }
    CheckSatellites(status.Gnss(), now);
    ReadTexts(status, now);
    CheckQuality(status.RdsQuality(), now);
    CheckLost(status, now + std::chrono::seconds(30));
    CHECK(status.Gnss().Signals().empty());
    CHECK(!status.Gnss().Summarize(now + std::chrono::seconds(30)).used);
    return 0;
}
