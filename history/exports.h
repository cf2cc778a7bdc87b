#pragma once

// The history as text for other programs: CSV for spreadsheets, GPX 1.1 for maps. Pure
// writers into a string; writing the file whole or not at all is the caller's.
//
// CSV: one header comment (lines starting with "#"), one row of column names, one row per
// record. Decimal point ".", fields never quoted (no field holds a comma), an empty field for
// anything unknown. Columns:
//   utc        UTC of the cycle's time tag, ISO 8601: 2002-12-09T08:35:00.000Z, or
//              08:35:00.000Z while the receiver told no date
//   steady_s   seconds since the first row's cycle by the steady clock
//   cycles     cycles the row stands for (more than 1 once the store thinned them)
//   fix        none, 2d, 3d
//   quality    no fix, manual input, simulated, dead reckoning, autonomous, precise, DGPS,
//              RTK float, RTK fixed
//   lat, lon   degrees, WGS-84, north and east positive, 7 decimals
//   alt_m      metres above mean sea level
//   speed_mps  metres per second over ground
//   pdop, hdop, vdop
//   used, view satellites used in the fix and in view, all systems
//   gps_used, gps_view, sbas_used, sbas_view, glonass_used, glonass_view, galileo_used,
//   galileo_view, beidou_used, beidou_view, qzss_used, qzss_view
//
// GPX 1.1: one track; each record with a 2D or 3D fix and a position is a trkpt with, in the
// schema's order, ele (3D only), time (only with a date), fix ("2d", "3d", or "dgps" for
// differential and RTK fixes), sat (satellites used), hdop, vdop, pdop, each only when known.
// A run of records without a position ends the track segment; the next fix begins another.

#include "cycle_record.h"

#include <span>
#include <string>
#include <string_view>

namespace kelvora::history {

[[nodiscard]] std::string ToCsv(std::span<const CycleRecord> records);

// creator: the program's name and version, as GPX requires; written escaped.
[[nodiscard]] std::string ToGpx(std::span<const CycleRecord> records, std::string_view creator);

} // namespace kelvora::history
