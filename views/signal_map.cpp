/*
 * Draws a polar sky map with cells coloured by mean signal level. SetData replaces the grid and
 * asks for a repaint; paintEvent then pairs CellColour with CellPath for each known cell and lays
 * the circles, compass letters and legend over them. Geometry is worked out from the present size
 * and font at each use, so a resize needs no bookkeeping. Cells and legend share SignalColour,
 * which keeps them in step.
 */
#include "signal_map.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kelvora::views {

// The distance falls linearly with elevation: 30 degrees gives 60 / 90, two thirds of the radius.
// The cosine is negated because widget y grows downwards while north is up.
QPointF PolarPoint(QPointF centre, double horizon, double elevation, double azimuth) {
    const double distance = horizon * (90.0 - std::clamp(elevation, 0.0, 90.0)) / 90.0;
    const double radians = azimuth * std::numbers::pi / 180.0;
    return centre + QPointF(distance * std::sin(radians), -distance * std::cos(radians));
}

QColor SignalColour(double snr) {
    // From dark violet for weak signals through teal to yellow for strong ones (the viridis
    // ramp): it keeps its order in grey and for the common colour blindnesses.
    static constexpr std::array<QRgb, 5> stops = {0x440154, 0x3b528b, 0x21918c, 0x5ec962, 0xfde725};
    const double share =
        std::clamp((snr - SignalMap::kLowest) / (SignalMap::kHighest - SignalMap::kLowest), 0.0,
                   1.0) *
        (stops.size() - 1);
    // Capped at the last pair so that the top of the scale does not read past the array: 50 dB-Hz
    // gives share 4, low 3 and t 1. 30 dB-Hz gives share 2.4, 40% of the way from the third stop
    // to the fourth.
    const std::size_t low = std::min(stops.size() - 2, std::size_t(share));
    const double t = share - low;
    const QColor a(stops[low]);
    const QColor b(stops[low + 1]);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

SignalMap::SignalMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SignalMap"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(tr("Signal map"));
    setToolTip(tr("Mean signal level per direction: north up, the horizon outside, the zenith "
                  "in the centre.\nEmpty cells: no satellite was seen there."));
}

void SignalMap::SetData(SignalMapData data) {
    data_ = std::move(data);
    update();
}

// Guards the indexing of meanSnr: 36 x 9 cells need exactly 324 entries. The default data has none
// and fails here, so a new map shows an empty sky.
bool SignalMap::gridIsWhole() const {
    return data_.azimuthCells > 0 && data_.elevationCells > 0 &&
           data_.meanSnr.size() == std::size_t(data_.azimuthCells) * data_.elevationCells;
}

// Beyond the text, 40 pixels hold a gap of 8, the bar of 16 and 6 up to the labels, with 10 left
// at the edge; paintLegend relies on this split.
double SignalMap::legendWidth() const {
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("50 dB-Hz")) + 40;
}

QPointF SignalMap::Centre() const {
    return {(width() - legendWidth()) / 2.0, height() / 2.0};
}

// The letter boxes reach 1.15 font heights outside the circle (0.65 to their middle plus half a
// height), which the margin of 1.3 covers. The floor of 10 keeps the radius above zero in a tiny
// widget.
double SignalMap::HorizonRadius() const {
    const double margin = QFontMetricsF(font()).height() * 1.3;
    return std::max(10.0, std::min(width() - legendWidth(), double(height())) / 2 - margin);
}

std::optional<QColor> SignalMap::CellColour(int azimuth, int elevation) const {
    if (!gridIsWhole() || azimuth < 0 || elevation < 0 || azimuth >= data_.azimuthCells ||
        elevation >= data_.elevationCells)
        return std::nullopt;
    const auto& snr = data_.meanSnr[std::size_t(elevation) * data_.azimuthCells + azimuth];
    if (!snr)
        return std::nullopt;
    return SignalColour(*snr);
}

// Goes along the outer arc clockwise and back along the inner one. With 36 x 9 cells, cell (0, 0)
// starts at 90 degrees, sweeps -10 and spans 80 / 90 of the horizon radius to all of it.
QPainterPath SignalMap::CellPath(int azimuth, int elevation) const {
    const double width = 360.0 / std::max(1, data_.azimuthCells);
    const double height = 90.0 / std::max(1, data_.elevationCells);
    const double fromAzimuth = azimuth * width;
    const double low = elevation * height;
    const double high = low + height;
    const QPointF centre = Centre();
    const double horizon = HorizonRadius();
    const double outer = horizon * (90 - low) / 90;
    const double inner = horizon * (90 - high) / 90;
    // QPainterPath's angles run counter-clockwise from east; azimuths clockwise from north.
    const double startAngle = 90 - fromAzimuth;
    QPainterPath path;
    path.arcMoveTo(QRectF(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer)),
                   startAngle);
    path.arcTo(QRectF(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer)), startAngle,
               -width);
    // arcTo first draws a line to the start of its arc, which makes one straight side;
    // closeSubpath makes the other. The topmost row has no inner arc and ends in a point at the
    // zenith.
    if (inner > 0)
        path.arcTo(QRectF(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner)),
                   startAngle - width, width);
    else
        path.lineTo(centre);
    path.closeSubpath();
    return path;
}

void SignalMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = Centre();
    const double horizon = HorizonRadius();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawEllipse(centre, horizon, horizon);

    if (gridIsWhole())
        for (int e = 0; e < data_.elevationCells; ++e)
            for (int a = 0; a < data_.azimuthCells; ++a)
                if (const auto colour = CellColour(a, e)) {
                    painter.setBrush(*colour);
                    // A thin outline in the cell's own colour covers the seams that antialiasing
                    // would leave between neighbours.
                    painter.setPen(QPen(*colour, 0.5));
                    painter.drawPath(CellPath(a, e));
                }

    QColor grid = palette().color(QPalette::Text);
    grid.setAlpha(90);
    painter.setPen(QPen(grid, 1));
    painter.setBrush(Qt::NoBrush);
    for (int elevation : {0, 30, 60}) {
        const double r = horizon * (90 - elevation) / 90.0;
        painter.drawEllipse(centre, r, r);
    }
    painter.drawLine(centre - QPointF(horizon, 0), centre + QPointF(horizon, 0));
    painter.drawLine(centre - QPointF(0, horizon), centre + QPointF(0, horizon));
    const QFontMetricsF metrics(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QString letters[] = {tr("N"), tr("E"), tr("S"), tr("W")};
    for (int i = 0; i < 4; ++i) {
        const QPointF at = PolarPoint(centre, horizon + metrics.height() * 0.65, 0, i * 90);
        painter.drawText(QRectF(at - QPointF(metrics.height(), metrics.height() / 2),
                                QSizeF(2 * metrics.height(), metrics.height())),
                         Qt::AlignCenter, letters[i]);
    }
    paintLegend(painter);
}

void SignalMap::paintLegend(QPainter& painter) const {
    const QFontMetricsF metrics(font());
    const double barHeight = std::min(height() * 0.7, 300.0);
    const QRectF bar(width() - legendWidth() + 8, (height() - barHeight) / 2, 16, barHeight);
    QLinearGradient ramp(bar.bottomLeft(), bar.topLeft());
    // Samples SignalColour every 5 dB-Hz. The gradient runs from the bottom up, so position 0 is
    // kLowest.
    for (int i = 0; i <= 10; ++i)
        ramp.setColorAt(i / 10.0, SignalColour(kLowest + (kHighest - kLowest) * i / 10.0));
    painter.setPen(palette().color(QPalette::Text));
    painter.setBrush(ramp);
    painter.drawRect(bar);
    for (double snr = kLowest; snr <= kHighest; snr += 10) {
        const double y = bar.bottom() - (snr - kLowest) / (kHighest - kLowest) * bar.height();
        painter.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + 4, y));
        painter.drawText(QPointF(bar.right() + 6, y + metrics.ascent() / 2 - 1),
                         tr("%1 dB-Hz").arg(snr));
    }
    // Above the top label, which stands half its height over the bar.
    painter.drawText(QPointF(bar.left(), bar.top() - metrics.ascent() / 2 - metrics.descent() - 6),
                     tr("Mean SNR"));
}

} // namespace kelvora::views
