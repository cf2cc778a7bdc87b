#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvora::views {

// A fix as metres east and north of the reference.
struct DeviationPoint {
    double east = 0;
    double north = 0;
    bool threeD = false;
};

// The figures beside the map, each unknown until there is something to give it from. Radii,
// offset and altitudes in metres, the bearing in degrees clockwise from true north.
struct DeviationFigures {
    std::optional<double> cep50;
    std::optional<double> cep95;
    std::optional<double> twoDrms;
    std::optional<double> meanOffset;
    std::optional<double> meanBearing;
    std::optional<double> altitudeMean;
    std::optional<double> altitudeSpread95;
    std::size_t fixes2D = 0;
    std::size_t fixes3D = 0;
};

// `version` tells a changed set of points from the same one handed over again: the map draws its
// points again only when it changes (or the map's size or palette does).
struct DeviationData {
    std::vector<DeviationPoint> points;
    DeviationFigures figures;
    std::uint64_t version = 0;
};

// Where things are on the map now.
struct DeviationGeometry {
    QRectF map;                // the square that the points are drawn in
    QPointF reference;         // where east 0, north 0 is
    double pixelsPerMetre = 1; // the same east and north
    double scaleBarMetres = 1; // a round length
    double scaleBarPixels = 1;
};

// Fixes around the reference as seen from above, north up, with equal scale on both axes: 3D
// fixes blue, 2D fixes orange, shaded by how many fall on a spot so that a day of fixes stays
// readable; circles for CEP50, CEP95 and 2DRMS around the reference; the figures beside.
class DeviationMap : public QWidget {
    Q_OBJECT
public:
    explicit DeviationMap(QWidget* parent = nullptr);

    void SetData(DeviationData data);
    [[nodiscard]] const DeviationData& Data() const { return data_; }

    [[nodiscard]] DeviationGeometry Geometry() const;
    // The radius in pixels of each circle drawn now, with its label; unknown figures get none.
    [[nodiscard]] std::vector<std::pair<QString, double>> Circles() const;
    // The figures as written beside the map, one line each.
    [[nodiscard]] QStringList FigureLines() const;
    // How often the points have been drawn into the cached image.
    [[nodiscard]] int PointDrawings() const { return pointDrawings_; }

    [[nodiscard]] QSize sizeHint() const override { return {760, 500}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {420, 280}; }

    static QColor ThreeDColour() { return QColor(0x1e88e5); }
    static QColor TwoDColour() { return QColor(0xfb8c00); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double extentMetres() const;
    [[nodiscard]] double figuresWidth() const;
    void drawPointsIfChanged(const DeviationGeometry& geometry);

    DeviationData data_;
    QImage points_;
    std::optional<std::uint64_t> drawnVersion_;
    QSize drawnSize_;
    QRgb drawnBase_ = 0;
    int pointDrawings_ = 0;
};

// A length of 1, 2 or 5 times a power of ten, the longest that is no longer than `atMost`.
[[nodiscard]] double RoundLength(double atMost);

} // namespace kelvora::views
