#include "sky_plot.h"

#include "satellite_marks.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvora {

SkyPlot::SkyPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SkyPlot"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setToolTip(tr("Satellites in view: north up, the horizon outside, the zenith in the centre. "
                  "Filled: used in the fix. Colour: signal level."));
}

void SkyPlot::SetSatellites(std::vector<SatelliteView> satellites) {
    if (satellites == satellites_)
        return;
    satellites_ = std::move(satellites);
    update();
}

QPointF SkyPlot::centre() const {
    return QRectF(rect()).center();
}

qreal SkyPlot::horizonRadius() const {
    // Room for the N E S W letters and for a label beside a mark on the horizon.
    const qreal margin = fontMetrics().height() * 1.3;
    return std::max<qreal>(10, std::min(width(), height()) / 2.0 - margin);
}

std::optional<QPointF> SkyPlot::Position(const SatelliteView& satellite) const {
    if (!satellite.elevation || !satellite.azimuth)
        return std::nullopt;
    const qreal elevation = std::clamp(*satellite.elevation, 0, 90);
    const qreal distance = horizonRadius() * (90.0 - elevation) / 90.0;
    const qreal azimuth = *satellite.azimuth * std::numbers::pi / 180.0;
    return centre() + QPointF(distance * std::sin(azimuth), -distance * std::cos(azimuth));
}

void SkyPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QPointF middle = centre();
    const qreal horizon = horizonRadius();

    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.base());
    painter.drawEllipse(middle, horizon, horizon);
    QColor grid = colours.color(QPalette::Text);
    grid.setAlpha(90);
    painter.setPen(QPen(grid, 1));
    painter.setBrush(Qt::NoBrush);
    for (int elevation : {0, 30, 60}) {
        const qreal r = horizon * (90 - elevation) / 90.0;
        painter.drawEllipse(middle, r, r);
    }
    painter.drawLine(middle - QPointF(horizon, 0), middle + QPointF(horizon, 0));
    painter.drawLine(middle - QPointF(0, horizon), middle + QPointF(0, horizon));

    painter.setPen(colours.color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    const qreal gap = metrics.height() * 0.65;
    const std::pair<QString, QPointF> compass[] = {
        {tr("N"), {0, -(horizon + gap)}},
        {tr("E"), {horizon + gap, 0}},
        {tr("S"), {0, horizon + gap}},
        {tr("W"), {-(horizon + gap), 0}},
    };
    for (const auto& [letter, offset] : compass) {
        const QRectF box(middle + offset - QPointF(metrics.height(), metrics.height() / 2),
                         QSizeF(2 * metrics.height(), metrics.height()));
        painter.drawText(box, Qt::AlignCenter, letter);
    }

    const qreal markRadius = std::clamp(horizon / 28.0, 3.5, 7.0);
    const QColor outline = colours.color(QPalette::Text);
    // Labels a little smaller than the window's text, so that neighbours overlap less.
    QFont labelFont = font();
    if (labelFont.pixelSize() > 0)
        labelFont.setPixelSize(std::max(8, qRound(labelFont.pixelSize() * 0.85)));
    else
        labelFont.setPointSizeF(std::max(6.0, labelFont.pointSizeF() * 0.85));
    painter.setFont(labelFont);
    const QFontMetricsF labelMetrics(labelFont);
    for (const SatelliteView& satellite : satellites_) {
        const auto at = Position(satellite);
        if (!at)
            continue;
        DrawSatelliteMark(painter, satellite, *at, markRadius, outline);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(*at + QPointF(markRadius + 2, labelMetrics.ascent() / 2 - 1),
                         QString::fromStdString(SatelliteLabel(satellite.system, satellite.svid)));
    }
}

} // namespace kelvora
