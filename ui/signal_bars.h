#pragma once

#include "satellite_view.h"

#include <QWidget>
#include <vector>

namespace kelvora {

// The signal level of each satellite in view as a bar, grouped by system with the system's
// name under its group: filled when used in the fix, hatched when not, a dashed outline when
// that is not known; coloured by level. A satellite without a known level gets an empty slot
// with its number. The numbers under the bars stand upright while they fit their slots, turn
// on their side when not, and at the narrowest only every second, third... is shown.
class SignalBars : public QWidget {
    Q_OBJECT
public:
    // The scale's top, in dB-Hz: receivers report up to about 55 outdoors.
    static constexpr int kScaleTop = 60;

    // A text under the bars as drawn now: a satellite's number or a system's name.
    struct Label {
        QString text;
        QRectF rect;
        bool upright = true;
    };

    explicit SignalBars(QWidget* parent = nullptr);

    void SetSatellites(std::vector<SatelliteView> satellites);
    [[nodiscard]] const std::vector<SatelliteView>& Satellites() const { return satellites_; }

    // The bar of satellites()[index] as drawn in the widget now (empty height when its level is
    // unknown).
    [[nodiscard]] QRectF Bar(std::size_t index) const;
    // The numbers and then the systems' names under the bars as drawn at the widget's size now.
    [[nodiscard]] std::vector<Label> Labels() const;

    [[nodiscard]] QSize sizeHint() const override { return {420, 170}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {200, 130}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] qreal chartLeft() const;
    [[nodiscard]] qreal chartWidth() const;
    [[nodiscard]] QRectF chartArea() const;
    [[nodiscard]] qreal slotWidth() const;
    // Bars and the gaps between systems, in slots of one bar each.
    [[nodiscard]] int slotCount() const;
    [[nodiscard]] int slotOf(std::size_t index) const;
    [[nodiscard]] qreal widestNumber() const { return widestNumber_; }
    [[nodiscard]] bool numbersUpright() const;
    // Measures the satellites' numbers again: every bar's place depends on the widest.
    void measureNumbers();

    std::vector<SatelliteView> satellites_;
    qreal widestNumber_ = 0;
};

} // namespace kelvora
