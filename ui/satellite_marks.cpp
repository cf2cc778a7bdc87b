#include "satellite_marks.h"

#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace kelvora {

QColor SnrColour(std::optional<int> snr) {
    if (!snr)
        return QColor(0x90, 0x90, 0x90);
    if (*snr < 20)
        return QColor(0xd0, 0x30, 0x30);
    if (*snr < 30)
        return QColor(0xe0, 0x80, 0x20);
    if (*snr < 40)
        return QColor(0xc8, 0xb4, 0x10);
    return QColor(0x30, 0xa0, 0x40);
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
                       qreal radius, const QColor& outline) {
    const QColor colour = SnrColour(satellite.snr);
    painter.setPen(QPen(satellite.used ? outline : colour, 1.5));
    painter.setBrush(satellite.used ? QBrush(colour) : Qt::NoBrush);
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
