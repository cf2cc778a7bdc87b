/*
 * Paints fixes around a reference point on a square map, with circles, a scale bar, a legend and
 * the figures beside it. SetData stores the data and asks for a repaint; paintEvent then works out
 * the geometry anew from the widget's size, its font and the data, and places everything by it.
 * The points are the costly part, so they are counted into cells and kept in an image that later
 * paints reuse. The rest is drawn afresh on each paint, partly over that image.
 */
#include "deviation_map.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvora::views {

namespace {

// Cells of this many pixels are shaded by how many fixes fall in them.
constexpr int kCell = 3;

QString metres(const std::optional<double>& value) {
    return value ? DeviationMap::tr("%1 m").arg(*value, 0, 'f', 2) : DeviationMap::tr("unknown");
}

} // namespace

// Tries 5, 2 and 1 times the power of ten at or below the limit: for 37 the power is 10, 50 is too
// long, so 20 is returned.
double RoundLength(double atMost) {
    // Written as a negation so that NaN gives 0 too, like zero and negative lengths.
    if (!(atMost > 0))
        return 0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(atMost)));
    for (double mantissa : {5.0, 2.0, 1.0})
        if (mantissa * magnitude <= atMost)
            return mantissa * magnitude;
    // Reached only when rounding in log10 puts the power of ten just above the limit.
    return magnitude;
}

DeviationMap::DeviationMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DeviationMap"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(tr("Deviation map"));
    setToolTip(tr("Fixes in metres east and north of the reference, north up, equal scale.\n"
                  "Blue: 3D fixes; orange: 2D fixes; the darker, the more fixes on that spot.\n"
                  "Circles: CEP50, CEP95 and 2DRMS around the reference."));
}

void DeviationMap::SetData(DeviationData data) {
    data_ = std::move(data);
    update();
}

double DeviationMap::figuresWidth() const {
    // Measured on a sample line, not on the current figures, so that the map does not change size
    // whenever a value gains a digit.
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("Altitude 95 %: 0000.00 m")) + 16;
}

// The distance from the reference to the edge of the map: the farthest point or circle plus a
// tenth. With nothing to show it is 1, since Geometry divides by it.
double DeviationMap::extentMetres() const {
    double extent = 0;
    for (const auto& radius : {data_.figures.cep50, data_.figures.cep95, data_.figures.twoDrms})
        if (radius)
            extent = std::max(extent, *radius);
    for (const DeviationPoint& point : data_.points)
        extent = std::max(extent, std::hypot(point.east, point.north));
    return extent > 0 ? extent * 1.1 : 1;
}

DeviationGeometry DeviationMap::Geometry() const {
    const QFontMetricsF metrics(font());
    // Two text heights on each side leave room for the N above the map and the scale bar below it.
    const double margin = metrics.height() * 2;
    const double room = std::max(40.0, width() - figuresWidth());
    const double side = std::max(20.0, std::min(room, double(height())) - 2 * margin);
    DeviationGeometry geometry;
    geometry.map = QRectF(margin, (height() - side) / 2, side, side);
    geometry.reference = geometry.map.center();
    // Half the side spans the extent. With a side of 440 pixels and an extent of 22 m that is 10
    // pixels a metre; a quarter of the side is then 11 m, which makes a scale bar of 10 m, 100
    // pixels long.
    geometry.pixelsPerMetre = side / 2 / extentMetres();
    geometry.scaleBarMetres = RoundLength(side / 4 / geometry.pixelsPerMetre);
    geometry.scaleBarPixels = geometry.scaleBarMetres * geometry.pixelsPerMetre;
    return geometry;
}

std::vector<std::pair<QString, double>> DeviationMap::Circles() const {
    const double scale = Geometry().pixelsPerMetre;
    std::vector<std::pair<QString, double>> circles;
    const std::pair<QString, std::optional<double>> figures[] = {
        {tr("CEP50"), data_.figures.cep50},
        {tr("CEP95"), data_.figures.cep95},
        {tr("2DRMS"), data_.figures.twoDrms}};
    for (const auto& [name, radius] : figures)
        if (radius)
            circles.emplace_back(name, *radius * scale);
    return circles;
}

QStringList DeviationMap::FigureLines() const {
    const DeviationFigures& f = data_.figures;
    QString offset = metres(f.meanOffset);
    if (f.meanOffset && f.meanBearing)
        offset += tr(" at %1°").arg(*f.meanBearing, 0, 'f', 0);
    return {tr("CEP50: %1").arg(metres(f.cep50)),
            tr("CEP95: %1").arg(metres(f.cep95)),
            tr("2DRMS: %1").arg(metres(f.twoDrms)),
            tr("Mean offset: %1").arg(offset),
            tr("Altitude mean: %1").arg(metres(f.altitudeMean)),
            tr("Altitude 95 %: %1").arg(metres(f.altitudeSpread95)),
            tr("3D fixes: %1").arg(f.fixes3D),
            tr("2D fixes: %1").arg(f.fixes2D)};
}

void DeviationMap::drawPointsIfChanged(const DeviationGeometry& geometry) {
    const QSize size = geometry.map.size().toSize();
    const QRgb base = palette().color(QPalette::Base).rgba();
    // The scale is not compared here. It follows from the points and the radii as well as the
    // size, so new data of either kind needs a new version to be drawn at the right scale.
    if (drawnVersion_ == data_.version && drawnSize_ == size && drawnBase_ == base)
        return;
    drawnVersion_ = data_.version;
    drawnSize_ = size;
    drawnBase_ = base;
    ++pointDrawings_;

    // The extra column and row take the rest of the division: 440 pixels make 146 whole cells and
    // a partial one. They also keep the counts from being empty, which max_element below relies
    // on.
    const int columns = std::max(1, size.width() / kCell + 1);
    const int rows = std::max(1, size.height() / kCell + 1);
    std::vector<int> threeD(std::size_t(columns) * rows), twoD(threeD.size());
    const QPointF origin = geometry.reference - geometry.map.topLeft();
    // Positions are relative to the image's corner. floor, unlike a plain cast, sends a point just
    // left of or above the image to cell -1, where it is dropped instead of being counted in cell
    // 0.
    for (const DeviationPoint& point : data_.points) {
        const int column =
            int(std::floor((origin.x() + point.east * geometry.pixelsPerMetre) / kCell));
        // North is subtracted because rows count downwards.
        const int row =
            int(std::floor((origin.y() - point.north * geometry.pixelsPerMetre) / kCell));
        if (column < 0 || row < 0 || column >= columns || row >= rows)
            continue;
        ++(point.threeD ? threeD : twoD)[std::size_t(row) * columns + column];
    }
    // One maximum for both kinds, so that equal shades mean equal counts in blue and in orange.
    const int most = std::max(*std::max_element(threeD.begin(), threeD.end()),
                              *std::max_element(twoD.begin(), twoD.end()));

    points_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    points_.fill(Qt::transparent);
    QPainter painter(&points_);
    // A lone fix stays visible; the shade grows with the logarithm of the count.
    const auto alpha = [most](int count) {
        // Runs from just above 110 to 255 at the fullest cell: with a maximum of 99, a count of 9
        // is halfway on the logarithmic scale and gives 182.
        return 110 + int(145 * std::log1p(count) / std::log1p(std::max(1, most)));
    };
    // 2D comes second, so its cells are blended over 3D cells on the same spot.
    for (const auto& [counts, colour] :
         {std::pair{&threeD, ThreeDColour()}, std::pair{&twoD, TwoDColour()}}) {
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const int count = (*counts)[std::size_t(row) * columns + column];
                if (count == 0)
                    continue;
                QColor shade = colour;
                shade.setAlpha(alpha(count));
                painter.fillRect(column * kCell, row * kCell, kCell, kCell, shade);
            }
    }
}

void DeviationMap::paintEvent(QPaintEvent*) {
    const DeviationGeometry geometry = Geometry();
    drawPointsIfChanged(geometry);
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(geometry.map, palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(60);
    painter.setPen(grid);
    painter.drawRect(geometry.map);
    painter.drawLine(QPointF(geometry.map.left(), geometry.reference.y()),
                     QPointF(geometry.map.right(), geometry.reference.y()));
    painter.drawLine(QPointF(geometry.reference.x(), geometry.map.top()),
                     QPointF(geometry.reference.x(), geometry.map.bottom()));
    painter.drawImage(geometry.map.topLeft(), points_);

    const QFontMetricsF metrics(font());
    painter.setPen(text);
    painter.drawText(QRectF(geometry.map.left(), geometry.map.top() - metrics.height() - 2,
                            geometry.map.width(), metrics.height()),
                     Qt::AlignHCenter, tr("N"));
    painter.drawText(QRectF(geometry.map.right() + 2, geometry.reference.y() - metrics.height() / 2,
                            metrics.height(), metrics.height()),
                     Qt::AlignLeft, tr("E"));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
    std::size_t i = 0;
    for (const auto& [name, radius] : Circles()) {
        painter.setPen(QPen(text, 1.3, styles[i++ % 3]));
        painter.drawEllipse(geometry.reference, radius, radius);
        // The point of the circle at 45 degrees, up and to the right.
        const QPointF at =
            geometry.reference + QPointF(radius, -radius) * (std::numbers::sqrt2 / 2);
        painter.drawText(at + QPointF(3, -3), name);
    }
    if (data_.figures.meanOffset && data_.figures.meanBearing) {
        const double bearing = *data_.figures.meanBearing * std::numbers::pi / 180;
        const double distance = *data_.figures.meanOffset * geometry.pixelsPerMetre;
        // The bearing runs clockwise from north and y grows downwards, hence sine for x and minus
        // cosine for y: 90 degrees points right.
        const QPointF mean =
            geometry.reference + QPointF(std::sin(bearing), -std::cos(bearing)) * distance;
        painter.setPen(QPen(text, 2));
        painter.drawLine(mean - QPointF(5, 5), mean + QPointF(5, 5));
        painter.drawLine(mean - QPointF(5, -5), mean + QPointF(5, -5));
    }

    // The scale bar under the map's lower left corner.
    painter.setPen(QPen(text, 2));
    const QPointF barStart(geometry.map.left(), geometry.map.bottom() + metrics.height() * 0.6);
    painter.drawLine(barStart, barStart + QPointF(geometry.scaleBarPixels, 0));
    painter.drawText(barStart + QPointF(geometry.scaleBarPixels + 6, metrics.ascent() / 2),
                     tr("%1 m").arg(geometry.scaleBarMetres));

    double y = geometry.map.top();
    // Far enough from the map to clear the E at its right edge.
    const double x = geometry.map.right() + metrics.height() * 1.5;
    for (const QString& line : FigureLines()) {
        // Text is placed by its baseline, so the ascent is added to make y the top of the line.
        painter.drawText(QPointF(x, y + metrics.ascent()), line);
        y += metrics.height() * 1.4;
    }
    y += metrics.height() * 0.5;
    for (const auto& [colour, name] :
         {std::pair{ThreeDColour(), tr("3D fix")}, std::pair{TwoDColour(), tr("2D fix")}}) {
        painter.fillRect(QRectF(x, y + 2, 10, metrics.height() - 4), colour);
        painter.drawText(QPointF(x + 14, y + metrics.ascent()), name);
        y += metrics.height() * 1.4;
    }
}

} // namespace kelvora::views
