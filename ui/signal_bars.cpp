#include "signal_bars.h"

#include "satellite_marks.h"

#include <QPainter>
#include <algorithm>

namespace kelvora {

SignalBars::SignalBars(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SignalBars"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setToolTip(tr("Signal level (C/N0, dB-Hz) per satellite. Filled: used in the fix."));
}

void SignalBars::SetSatellites(std::vector<SatelliteView> satellites) {
    if (satellites == satellites_)
        return;
    satellites_ = std::move(satellites);
    update();
}

QRectF SignalBars::chartArea() const {
    const QFontMetricsF metrics(font());
    const qreal left = metrics.horizontalAdvance(QStringLiteral("60")) + 6;
    // Below the bars: the satellites' labels and the systems' names.
    const qreal bottom = metrics.height() * 2 + 6;
    const qreal top = metrics.height() / 2 + 2;
    return QRectF(left, top, std::max<qreal>(1, width() - left - 4),
                  std::max<qreal>(1, height() - top - bottom));
}

int SignalBars::slotOf(std::size_t index) const {
    int slot = 0;
    for (std::size_t i = 1; i <= index && i < satellites_.size(); ++i)
        slot += satellites_[i].system != satellites_[i - 1].system ? 2 : 1;
    return slot;
}

int SignalBars::slotCount() const {
    return satellites_.empty() ? 0 : slotOf(satellites_.size() - 1) + 1;
}

QRectF SignalBars::Bar(std::size_t index) const {
    const QRectF area = chartArea();
    const qreal slot = area.width() / std::max(slotCount(), 12);
    const qreal x = area.left() + slot * slotOf(index) + slot * 0.15;
    const int snr = std::clamp(satellites_[index].snr.value_or(0), 0, kScaleTop);
    const qreal height = area.height() * snr / kScaleTop;
    return QRectF(x, area.bottom() - height, slot * 0.7, height);
}

void SignalBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRectF area = chartArea();
    const QFontMetricsF metrics(font());

    QColor grid = colours.color(QPalette::WindowText);
    grid.setAlpha(70);
    for (int level = 0; level <= kScaleTop; level += 20) {
        const qreal y = area.bottom() - area.height() * level / kScaleTop;
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(colours.color(QPalette::WindowText));
        painter.drawText(QRectF(0, y - metrics.height() / 2, area.left() - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(level));
    }

    std::size_t groupStart = 0;
    for (std::size_t i = 0; i < satellites_.size(); ++i) {
        const SatelliteView& satellite = satellites_[i];
        const QRectF bar = Bar(i);
        const QColor colour = SnrColour(satellite.snr);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(satellite.used ? QBrush(colour) : Qt::NoBrush);
        if (bar.height() > 0)
            painter.drawRect(bar.adjusted(0.5, 0.5, -0.5, 0));
        painter.setPen(colours.color(QPalette::WindowText));
        const QRectF label(bar.center().x() - 20, area.bottom() + 2, 40, metrics.height());
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, QString::number(satellite.svid));
        const bool groupEnds =
            i + 1 == satellites_.size() || satellites_[i + 1].system != satellite.system;
        if (groupEnds) {
            const qreal from = Bar(groupStart).left();
            const QRectF name(from, area.bottom() + 2 + metrics.height(),
                              std::max<qreal>(bar.right() - from, 60), metrics.height());
            painter.drawText(name, Qt::AlignLeft | Qt::AlignTop,
                             QString::fromUtf8(gnss::Name(satellite.system)));
            groupStart = i + 1;
        }
    }
}

} // namespace kelvora
