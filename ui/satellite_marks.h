#pragma once

#include "satellite_view.h"

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <optional>

namespace kelvora {

// The colour of a signal level, as receivers' own tools grade it: below 20 dB-Hz too weak to
// track well, 20..29 weak, 30..39 fair, from 40 strong. Unknown (not tracked) is grey.
[[nodiscard]] QColor SnrColour(std::optional<int> snr);

// Each system its own shape, so that the plots tell them apart without colour: GPS a circle,
// GLONASS a square, Galileo a diamond, BeiDou a triangle, QZSS a downward triangle, SBAS a
// hexagon. Filled when used in the fix, an outline in the SNR colour when not.
void DrawSatelliteMark(QPainter& painter, const SatelliteView& satellite, QPointF centre,
                       qreal radius, const QColor& outline);

} // namespace kelvora
