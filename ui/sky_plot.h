#pragma once

#include "satellite_view.h"

#include <QWidget>
#include <vector>

namespace kelvora {

// The satellites in view on a polar plot: north up, east right, the horizon the outer ring,
// rings at 30° and 60° elevation, the zenith the centre. Each satellite with a known position
// is marked (see satellite_marks.h for shapes, sizes and colours) with its label at the first
// place around the mark that is free of other labels and marks.
class SkyPlot : public QWidget {
    Q_OBJECT
public:
    // Below this side, labels of a dozen satellites can no longer be told apart.
    static constexpr int kMinimumSide = 260;

    explicit SkyPlot(QWidget* parent = nullptr);

    void SetSatellites(std::vector<SatelliteView> satellites);
    [[nodiscard]] const std::vector<SatelliteView>& Satellites() const { return satellites_; }

    // Where a satellite is drawn in the widget now; nothing when its elevation or azimuth is
    // unknown, and then it is not drawn.
    [[nodiscard]] std::optional<QPointF> Position(const SatelliteView& satellite) const;
    // The rectangle of the label of Satellites()[index] as drawn now; empty when not drawn.
    [[nodiscard]] QRectF LabelRect(std::size_t index) const;

    [[nodiscard]] QSize sizeHint() const override { return {340, 340}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {kMinimumSide, kMinimumSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] QPointF centre() const;
    [[nodiscard]] qreal horizonRadius() const;
    [[nodiscard]] qreal markRadius(const SatelliteView& satellite) const;
    [[nodiscard]] QFont labelFont() const;
    [[nodiscard]] std::vector<QRectF> compassRects() const;
    void placeLabels();

    std::vector<SatelliteView> satellites_;
    std::vector<QRectF> labels_;
};

} // namespace kelvora
