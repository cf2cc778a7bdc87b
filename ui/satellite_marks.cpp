#include "satellite_marks.h"

#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace kelvora {

namespace {

int levelOf(std::optional<int> snr) {
    if (!snr)
        return 0;
    if (*snr < 20)
        return 1;
    if (*snr < 30)
        return 2;
    if (*snr < 40)
        return 3;
    return 4;
}

} // namespace

QColor SnrColour(std::optional<int> snr, const QColor& background) {
    // Grey, red, orange, yellow, green. The light background's shades are dark enough for
    // white, the dark background's light enough for black-grey.
    static const QColor kOnLight[] = {QColor(0x70, 0x70, 0x70), QColor(0xc6, 0x28, 0x28),
                                      QColor(0xb8, 0x5c, 0x00), QColor(0x8c, 0x70, 0x00),
                                      QColor(0x2e, 0x7d, 0x32)};
    static const QColor kOnDark[] = {QColor(0xa0, 0xa0, 0xa0), QColor(0xff, 0x6b, 0x6b),
                                     QColor(0xff, 0xa0, 0x40), QColor(0xff, 0xe0, 0x40),
                                     QColor(0x5c, 0xd6, 0x5c)};
    const int level = levelOf(snr);
    return background.lightnessF() >= 0.5 ? kOnLight[level] : kOnDark[level];
}

qreal SnrScale(std::optional<int> snr) {
    static constexpr qreal kScales[] = {0.55, 0.65, 0.8, 0.95, 1.15};
    return kScales[levelOf(snr)];
}

QPen UnknownUsePen(const QColor& colour, qreal width) {
    QPen pen(colour, width);
    pen.setDashPattern({2.0, 1.5});
    return pen;
}

namespace {

QPolygonF regularPolygon(QPointF centre, qreal radius, int corners, qreal startDegrees) {
    QPolygonF polygon;
    for (int i = 0; i < corners; ++i) {
        const qreal angle = (startDegrees + 360.0 * i / corners) * std::numbers::pi / 180.0;
        polygon << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return polygon;
}

} // namespace

void DrawSatelliteMark(QPainter& painter, const SatelliteView& satellite, QPointF centre,
                       qreal radius, const QColor& colour, const QColor& outline) {
    if (satellite.used == true) {
        painter.setPen(QPen(outline, 1.5));
        painter.setBrush(colour);
    } else {
        painter.setPen(satellite.used ? QPen(colour, 2) : UnknownUsePen(colour, 2));
        painter.setBrush(Qt::NoBrush);
    }
    switch (satellite.system) {
    case gnss::System::Gps:
        painter.drawEllipse(centre, radius, radius);
        break;
    case gnss::System::Glonass:
        painter.drawRect(
            QRectF(centre - QPointF(radius, radius) * 0.9, centre + QPointF(radius, radius) * 0.9));
        break;
    case gnss::System::Galileo:
        painter.drawPolygon(regularPolygon(centre, radius * 1.2, 4, -90));
        break;
    case gnss::System::BeiDou:
        painter.drawPolygon(regularPolygon(centre, radius * 1.2, 3, -90));
        break;
    case gnss::System::Qzss:
        painter.drawPolygon(regularPolygon(centre, radius * 1.2, 3, 90));
        break;
    case gnss::System::Sbas:
        painter.drawPolygon(regularPolygon(centre, radius * 1.1, 6, 0));
        break;
    }
}

} // namespace kelvora
