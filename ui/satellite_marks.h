#pragma once

#include "satellite_view.h"

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <optional>

namespace kelvora {

// The colour of a signal level, as receivers' own tools grade it: below 20 dB-Hz too weak to
// track well (red), 20..29 weak (orange), 30..39 fair (yellow), from 40 strong (green); unknown
// (not tracked) grey. Each has a shade for light and one for dark backgrounds, chosen by the
// background it is drawn on, so that a mark stands out from it by at least 3:1 (WCAG 2
// non-text contrast).
[[nodiscard]] QColor SnrColour(std::optional<int> snr, const QColor& background);

// A mark's size by signal level, as a factor of the plot's mark size: the stronger, the
// larger, so that the level does not rest on colour alone.
[[nodiscard]] qreal SnrScale(std::optional<int> snr);

// Each system its own shape, so that the plots tell them apart without colour: GPS a circle,
// GLONASS a square, Galileo a diamond, BeiDou a triangle, QZSS a downward triangle, SBAS a
// hexagon. Filled with the level's colour when used in the fix, a solid outline in that colour
// when not, a dashed one when it is not known whether it is used.
void DrawSatelliteMark(QPainter& painter, const SatelliteView& satellite, QPointF centre,
                       qreal radius, const QColor& colour, const QColor& outline);

// The pen of an outline that says "used" unknown: dashed.
[[nodiscard]] QPen UnknownUsePen(const QColor& colour, qreal width);

} // namespace kelvora
