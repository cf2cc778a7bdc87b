#include "sky_plot.h"

#include "satellite_marks.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace kelvora {

namespace {

// How far a mark reaches from its centre: the polygons are drawn up to 1.2 radii out.
constexpr qreal kMarkReach = 1.25;

qreal overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    return common.isEmpty() ? 0 : common.width() * common.height();
}

} // namespace

SkyPlot::SkyPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SkyPlot"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(tr("Sky plot"));
    setAccessibleDescription(tr("No satellites reported"));
    setToolTip(tr("Satellites in view: north up, the horizon outside, the zenith in the centre.\n"
                  "Size and colour: signal level, the larger the stronger (red below 20 dB-Hz, "
                  "orange below 30, yellow below 40, green from 40, small grey not tracked).\n"
                  "Filled: used in the fix; outline: not used; dashed: not known whether used.\n"
                  "Shape: circle GPS, hexagon SBAS, square GLONASS, diamond Galileo, triangle "
                  "BeiDou, downward triangle QZSS."));
}

void SkyPlot::SetSatellites(std::vector<SatelliteView> satellites) {
    if (satellites == satellites_)
        return;
    satellites_ = std::move(satellites);
    QStringList described;
    for (const SatelliteView& satellite : satellites_)
        described << QString::fromStdString(SatelliteDescription(satellite));
    setAccessibleDescription(described.isEmpty() ? tr("No satellites reported")
                                                 : described.join(QStringLiteral("; ")));
    placeLabels();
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

qreal SkyPlot::markRadius(const SatelliteView& satellite) const {
    return std::clamp(horizonRadius() / 26.0, 4.0, 8.0) * SnrScale(satellite.snr);
}

QFont SkyPlot::labelFont() const {
    // Labels a little smaller than the window's text, so that more fit beside their marks.
    QFont smaller = font();
    if (smaller.pixelSize() > 0)
        smaller.setPixelSize(std::max(8, qRound(smaller.pixelSize() * 0.85)));
    else
        smaller.setPointSizeF(std::max(6.0, smaller.pointSizeF() * 0.85));
    return smaller;
}

std::optional<QPointF> SkyPlot::Position(const SatelliteView& satellite) const {
    if (!satellite.elevation || !satellite.azimuth)
        return std::nullopt;
    const qreal elevation = std::clamp(*satellite.elevation, 0, 90);
    const qreal distance = horizonRadius() * (90.0 - elevation) / 90.0;
    const qreal azimuth = *satellite.azimuth * std::numbers::pi / 180.0;
    return centre() + QPointF(distance * std::sin(azimuth), -distance * std::cos(azimuth));
}

QRectF SkyPlot::LabelRect(std::size_t index) const {
    return index < labels_.size() ? labels_[index] : QRectF();
}

std::vector<QRectF> SkyPlot::compassRects() const {
    const QFontMetricsF metrics(font());
    const qreal horizon = horizonRadius();
    const qreal gap = metrics.height() * 0.65;
    std::vector<QRectF> rects;
    for (QPointF offset : {QPointF(0, -(horizon + gap)), QPointF(horizon + gap, 0),
                           QPointF(0, horizon + gap), QPointF(-(horizon + gap), 0)})
        rects.emplace_back(centre() + offset - QPointF(metrics.height(), metrics.height() / 2),
                           QSizeF(2 * metrics.height(), metrics.height()));
    return rects;
}

void SkyPlot::resizeEvent(QResizeEvent* event) {
    placeLabels();
    QWidget::resizeEvent(event);
}

void SkyPlot::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        placeLabels();
    QWidget::changeEvent(event);
}

// Each label goes to the first of sixteen places around its mark (beside it, then above and
// below, then the corners; the same once more a line farther out) that lies inside the plot and
// covers no label placed before, no mark and no compass letter. When none is free, the place
// that covers least.
void SkyPlot::placeLabels() {
    labels_.assign(satellites_.size(), QRectF());
    std::vector<QRectF> taken = compassRects();
    for (const SatelliteView& satellite : satellites_) {
        if (const auto at = Position(satellite)) {
            const qreal reach = markRadius(satellite) * kMarkReach;
            taken.emplace_back(*at - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
        }
    }
    const QFontMetricsF metrics(labelFont());
    const QRectF inside(rect());
    for (std::size_t i = 0; i < satellites_.size(); ++i) {
        const auto at = Position(satellites_[i]);
        if (!at)
            continue;
        const QString text =
            QString::fromStdString(SatelliteLabel(satellites_[i].system, satellites_[i].svid));
        const QSizeF size(metrics.horizontalAdvance(text) + 2, metrics.height());
        QRectF best;
        qreal bestCover = std::numeric_limits<qreal>::max();
        for (int ring = 0; ring < 2 && bestCover > 0; ++ring) {
            const qreal d = markRadius(satellites_[i]) * kMarkReach + 1 + ring * size.height();
            const qreal w = size.width();
            const qreal h = size.height();
            const std::array<QPointF, 8> corners = {QPointF(d, -h / 2),
                                                    QPointF(-d - w, -h / 2),
                                                    QPointF(-w / 2, -d - h),
                                                    QPointF(-w / 2, d),
                                                    QPointF(d * 0.7, -d * 0.7 - h),
                                                    QPointF(d * 0.7, d * 0.7),
                                                    QPointF(-d * 0.7 - w, -d * 0.7 - h),
                                                    QPointF(-d * 0.7 - w, d * 0.7)};
            for (QPointF corner : corners) {
                const QRectF candidate(*at + corner, size);
                if (!inside.contains(candidate))
                    continue;
                qreal cover = 0;
                for (const QRectF& other : taken)
                    cover += overlap(candidate, other);
                if (cover < bestCover) {
                    bestCover = cover;
                    best = candidate;
                }
                if (cover == 0)
                    break;
            }
        }
        if (best.isEmpty())
            best = QRectF(*at + QPointF(markRadius(satellites_[i]) + 1, -size.height() / 2), size);
        labels_[i] = best;
        taken.push_back(best);
    }
}

void SkyPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QPointF middle = centre();
    const qreal horizon = horizonRadius();
    const QColor background = colours.color(QPalette::Base);

    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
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
    const std::vector<QRectF> compass = compassRects();
    const QString letters[] = {tr("N"), tr("E"), tr("S"), tr("W")};
    for (std::size_t i = 0; i < compass.size(); ++i)
        painter.drawText(compass[i], Qt::AlignCenter, letters[i]);

    const QColor outline = colours.color(QPalette::Text);
    for (const SatelliteView& satellite : satellites_) {
        if (const auto at = Position(satellite))
            DrawSatelliteMark(painter, satellite, *at, markRadius(satellite),
                              SnrColour(satellite.snr, background), outline);
    }
    painter.setFont(labelFont());
    for (std::size_t i = 0; i < satellites_.size(); ++i) {
        if (labels_[i].isEmpty())
            continue;
        // A label outside the horizon stands on the window's background.
        const bool onPlot = QLineF(middle, labels_[i].center()).length() < horizon;
        painter.setPen(colours.color(onPlot ? QPalette::Text : QPalette::WindowText));
        painter.drawText(
            labels_[i], Qt::AlignCenter,
            QString::fromStdString(SatelliteLabel(satellites_[i].system, satellites_[i].svid)));
    }
}

} // namespace kelvora
