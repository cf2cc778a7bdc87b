#pragma once

// The receiver's status in words and figures, as the status window shows it and a check tool
// prints it. Unknown values are an empty string; the caller shows them as it likes.

#include "gnss_status.h"
#include "rds_status.h"
#include "reception_quality.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvora {

// "3D", "DGPS, 3D", "RTK fixed, 2D", "dead reckoning", "no fix": the quality where it is more
// than autonomous, and the dimension.
[[nodiscard]] std::string FixText(const gnss::Fix& fix);
// "2026-12-17 17:45:12 UTC"; the date or the time alone when only one is known.
[[nodiscard]] std::string UtcText(const gnss::Fix& fix);
// "50.935230° N, 6.953960° E".
[[nodiscard]] std::string PositionText(const gnss::Fix& fix);
// Decimal degrees with a sign, as maps take them: "50.935230, -6.953960".
[[nodiscard]] std::string PositionForCopy(const gnss::Fix& fix);
// "53.2 m, geoid 47.1 m".
[[nodiscard]] std::string AltitudeText(const gnss::Fix& fix);
// "12.3 km/h, 45.0°".
[[nodiscard]] std::string MotionText(const gnss::Fix& fix);
// "PDOP 1.8  HDOP 1.0  VDOP 1.5", leaving out the unknown ones.
[[nodiscard]] std::string DopText(const gnss::Fix& fix);
// "GPS 8/11  GLONASS 5/7" (used/in view) for the systems with satellites in view; a used count
// that no GSA told is "?", followed by the total that GGA told: "GPS ?/5, 8 used in all".
[[nodiscard]] std::string SatelliteCountText(const gnss::Summary& summary);
// A span of time in its largest whole unit: "12 s", "4 min", "2 h"; a negative one as 0 s.
[[nodiscard]] std::string ElapsedText(std::chrono::seconds elapsed);
// How long ago a figure was reported: "12 s ago", "4 min ago", "2 h ago".
[[nodiscard]] std::string AgeText(std::chrono::seconds age);
// "12.4 s".
[[nodiscard]] std::string DurationText(std::optional<std::chrono::milliseconds> duration);

// "D3 92".
[[nodiscard]] std::string PiText(std::optional<std::uint16_t> pi);
// The programme service name as UTF-8; while a changed segment waits for confirmation, the
// name being received follows in brackets.
[[nodiscard]] std::string PsText(const rds::PsName& ps);
// "10 Pop Music (RBDS: Country)".
[[nodiscard]] std::string PtyText(std::optional<std::uint8_t> pty);
// "TP, TA, music".
[[nodiscard]] std::string FlagsText(std::optional<bool> tp, std::optional<bool> ta,
                                    std::optional<bool> music);
// A character of RadioText whose segment has not arrived: U+2591 LIGHT SHADE, which no byte of
// the RDS character set maps to (see rds::CharToCodePoint), so it can never be taken for
// received text, and which, unlike a space or a dot, shows a gap as a gap.
inline constexpr std::string_view kMissingCharacter = "\u2591";

// The RadioText as UTF-8 with kMissingCharacter in each position of a segment that has not
// arrived; trailing spaces are padding and left out. Empty while no segment has arrived.
[[nodiscard]] std::string RadioTextText(const rds::RadioText& text);
// The station's local time with its offset: "2026-12-17 18:45 (UTC+01:00)".
[[nodiscard]] std::string ClockTimeText(const std::optional<rds::ClockTime>& clock);
// "87.6 94.1 101.3 MHz".
[[nodiscard]] std::string AfText(std::span<const std::uint16_t> frequencies);
// "LTN 1, SID 33, basic mode"; empty when no TMC service is announced.
[[nodiscard]] std::string TmcServiceText(const rds::Model& rds);
// How well the station's groups arrive: "11.2 groups/s of 11.4 (98 %), PS in 0.4 s, RadioText
// in 5.8 s, 0 repeated, 2 of 140 segments out of sequence"; the rate and times that are not
// known yet are left out, and the whole is empty before the station's first group.
[[nodiscard]] std::string ReceptionQualityText(const rds::ReceptionQuality& quality,
                                               rds::TimePoint now);

// "Germany (D, E0)": the country the PI code's first digit and the ECC name; for a pair that no
// table names, the codes: "unknown country (D, F5)". Empty without both.
[[nodiscard]] std::string CountryText(std::optional<std::uint16_t> pi,
                                      std::optional<std::uint8_t> ecc);
// "German (08)"; "language 1A3" for a code without a name.
[[nodiscard]] std::string LanguageText(std::optional<std::uint16_t> code);
// The scheduled start of the programme item: "18th, 14:30"; "none" when the station has none.
[[nodiscard]] std::string PinText(const std::optional<rds::ProgrammeItemNumber>& pin);
// The programme type name once both segments have arrived.
[[nodiscard]] std::string PtynText(const rds::ProgrammeTypeName& ptyn);
// The long PS once complete, as rds::Utf8Text() makes it safe to show.
[[nodiscard]] std::string LongPsText(const rds::LongPsName& longPs);
// The running item that RadioText Plus tags: "Title – Artist", with "?" for the one not tagged
// or not arrived yet; "no item running" when RT+ says so. Empty without RT+ or without either.
[[nodiscard]] std::string RtPlusItemText(const rds::Model& rds);
// One other network: "D3 93 WDR 4, PTY 3, TP, TA, AF 2, PIN 18th, 14:30", what it has not told
// left out.
[[nodiscard]] std::string OtherNetworkText(const rds::OtherNetwork& network);
// "stereo, dynamic PTY"; "mono" when no flag is set.
[[nodiscard]] std::string DiText(const std::optional<rds::DecoderIdentification>& di);
// The versions of groups 0 and 2 the station sent (rds::Model::VersionsSent()): "0A, 2A, 2B".
[[nodiscard]] std::string VersionsText(std::uint32_t versions);
// "RadioText Plus (4BD7) in 11A"; "AID 1234 in 11A" for an application without a name.
[[nodiscard]] std::string OdaText(const rds::Oda& oda);
// The RBDS call letters a PI code stands for: "KFJC"; "unknown" for a code that names none.
// Empty without a PI code.
[[nodiscard]] std::string RbdsCallLettersText(std::optional<std::uint16_t> pi);

} // namespace kelvora
