#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>
#include <optional>
#include <vector>

namespace kelvora::views {

// Mean signal level per cell of azimuth x elevation. Cell (a, e) covers azimuths from
// a * 360 / azimuthCells to (a + 1) * 360 / azimuthCells degrees and elevations from
// e * 90 / elevationCells to (e + 1) * 90 / elevationCells degrees; meanSnr holds the cells row
// by row of elevation (index e * azimuthCells + a), unknown where no sample fell.
struct SignalMapData {
    int azimuthCells = 36;
    int elevationCells = 9;
    std::vector<std::optional<double>> meanSnr;
};

// Where a direction lies on a polar plot with north up and east right, the horizon on the circle
// of radius `horizon` and the zenith in its centre (as on the status window's sky plot).
[[nodiscard]] QPointF PolarPoint(QPointF centre, double horizon, double elevation, double azimuth);

// The colour for a signal level on the map's scale from kLowest to kHighest dB-Hz.
[[nodiscard]] QColor SignalColour(double snr);

// The sky as a polar plot (north up) with each cell coloured by the mean signal level seen in
// it, a colour scale beside; cells without samples stay empty.
class SignalMap : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLowest = 0;
    static constexpr double kHighest = 50;

    explicit SignalMap(QWidget* parent = nullptr);

    void SetData(SignalMapData data);
    [[nodiscard]] const SignalMapData& Data() const { return data_; }

    // The colour that cell (azimuth, elevation) is filled with; none when it has no samples or
    // lies outside the grid.
    [[nodiscard]] std::optional<QColor> CellColour(int azimuth, int elevation) const;
    // The outline of cell (azimuth, elevation) as drawn now.
    [[nodiscard]] QPainterPath CellPath(int azimuth, int elevation) const;
    [[nodiscard]] QPointF Centre() const;
    [[nodiscard]] double HorizonRadius() const;

    [[nodiscard]] QSize sizeHint() const override { return {560, 460}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {320, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] bool gridIsWhole() const;
    [[nodiscard]] double legendWidth() const;
    void paintLegend(QPainter& painter) const;

    SignalMapData data_;
};

} // namespace kelvora::views
