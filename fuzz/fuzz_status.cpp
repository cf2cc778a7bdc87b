// Feeds arbitrary bytes to the receiver status models as the receive path would: the input's
// lines (up to each LF) to the GNSS model, and each run of eight bytes, framed by 0x3F, as an
// RDS group to the RDS model; then reads every figure and text a view shows and checks that
// the values stay in their ranges.

#include "receiver_status.h"
#include "satellite_view.h"
#include "status_text.h"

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

void CheckSatellites(const gnss::Model& model, gnss::TimePoint now) {
    for (const gnss::Satellite& s : model.Satellites()) {
        CHECK(!s.elevation || (*s.elevation >= 0 && *s.elevation <= 90));
        CHECK(!s.azimuth || (*s.azimuth >= 0 && *s.azimuth <= 359));
        CHECK(!s.snr || (*s.snr >= 0 && *s.snr <= 99));
    }
    const gnss::Summary summary = model.Summarize(now);
    int inView = 0;
    for (gnss::System system : gnss::kSystems)
        inView += summary.Of(system).inView;
    CHECK(inView == summary.inView);
    for (const SatelliteView& view : ViewSatellites(model.Satellites()))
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
    CHECK(rds.GroupsPerSecond(now) >= 0.0);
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
    for (std::size_t at = 0; at + 8 <= input.size(); at += 8) {
        std::array<std::uint8_t, 10> frame{};
        frame.front() = 0x3F;
        frame.back() = 0x3F;
        for (std::size_t k = 0; k < 8; ++k)
            frame[k + 1] = input[at + k];
        now += std::chrono::milliseconds(88);
        status.FeedFrame(frame, now);
    }
    CheckSatellites(status.Gnss(), now);
    ReadTexts(status, now);
    status.Tick(now + std::chrono::seconds(30));
    CHECK(status.Gnss().Satellites().empty());
    return 0;
}
