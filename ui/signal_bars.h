#pragma once

#include "satellite_view.h"

#include <QWidget>
#include <vector>

namespace kelvora {

// The signal level of each satellite in view as a bar, grouped by system with the system's
// name under its group: filled when used in the fix, an outline when not, coloured by level.
// A satellite without a known level gets an empty slot with its label.
class SignalBars : public QWidget {
    Q_OBJECT
public:
    // The scale's top, in dB-Hz: receivers report up to about 55 outdoors.
    static constexpr int kScaleTop = 60;

    explicit SignalBars(QWidget* parent = nullptr);

    void SetSatellites(std::vector<SatelliteView> satellites);
    [[nodiscard]] const std::vector<SatelliteView>& Satellites() const { return satellites_; }

    // The bar of satellites()[index] as drawn in the widget now (empty height when its level is
    // unknown).
    [[nodiscard]] QRectF Bar(std::size_t index) const;

    [[nodiscard]] QSize sizeHint() const override { return {420, 180}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {200, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QRectF chartArea() const;
    // Bars and the gaps between systems, in slots of one bar each.
    [[nodiscard]] int slotCount() const;
    [[nodiscard]] int slotOf(std::size_t index) const;

    std::vector<SatelliteView> satellites_;
};

} // namespace kelvora
