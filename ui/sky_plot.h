#pragma once

#include "satellite_view.h"

#include <QWidget>
#include <vector>

namespace kelvora {

// The satellites in view on a polar plot: north up, east right, the horizon the outer ring,
// rings at 30° and 60° elevation, the zenith the centre. Each satellite with a known position
// is marked with its label (see satellite_marks.h for shapes and colours).
class SkyPlot : public QWidget {
    Q_OBJECT
public:
    explicit SkyPlot(QWidget* parent = nullptr);

    void SetSatellites(std::vector<SatelliteView> satellites);
    [[nodiscard]] const std::vector<SatelliteView>& Satellites() const { return satellites_; }

    // Where a satellite is drawn in the widget now; nothing when its elevation or azimuth is
    // unknown, and then it is not drawn.
    [[nodiscard]] std::optional<QPointF> Position(const SatelliteView& satellite) const;

    [[nodiscard]] QSize sizeHint() const override { return {320, 320}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {220, 220}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QPointF centre() const;
    [[nodiscard]] qreal horizonRadius() const;

    std::vector<SatelliteView> satellites_;
};

} // namespace kelvora
