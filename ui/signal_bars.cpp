#include "signal_bars.h"

#include "satellite_marks.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelvora {

namespace {

// Space between neighbouring texts, in pixels.
constexpr qreal kGap = 3;

QString numberOf(const SatelliteView& satellite) {
    return QString::number(satellite.svid);
}

} // namespace

SignalBars::SignalBars(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SignalBars"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(tr("Signal levels"));
    setAccessibleDescription(tr("No satellites reported"));
    setToolTip(tr("Signal level (C/N0, dB-Hz) per satellite: the height and the colour.\n"
                  "Filled: used in the fix; hatched: not used; dashed outline: not known whether "
                  "used."));
}

void SignalBars::SetSatellites(std::vector<SatelliteView> satellites) {
    if (satellites == satellites_)
        return;
    satellites_ = std::move(satellites);
    measureNumbers();
    QStringList described;
    for (const SatelliteView& satellite : satellites_)
        described << QString::fromStdString(SatelliteDescription(satellite));
    setAccessibleDescription(described.isEmpty() ? tr("No satellites reported")
                                                 : described.join(QStringLiteral("; ")));
    update();
}

void SignalBars::measureNumbers() {
    const QFontMetricsF metrics(font());
    widestNumber_ = 0;
    for (const SatelliteView& satellite : satellites_)
        widestNumber_ = std::max(widestNumber_, metrics.horizontalAdvance(numberOf(satellite)));
}

void SignalBars::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        measureNumbers();
    QWidget::changeEvent(event);
}

bool SignalBars::numbersUpright() const {
    // The slot's width does not depend on the height below the bars, so this is no circle.
    return widestNumber() + kGap <= slotWidth();
}

qreal SignalBars::chartWidth() const {
    const QFontMetricsF metrics(font());
    // Room for the scale's numbers on the left, and on the right for half a number on its side
    // under the last bar.
    return std::max<qreal>(1, width() - chartLeft() - metrics.ascent() / 2 - 2);
}

qreal SignalBars::chartLeft() const {
    return QFontMetricsF(font()).horizontalAdvance(QStringLiteral("60")) + 6;
}

QRectF SignalBars::chartArea() const {
    const QFontMetricsF metrics(font());
    // Below the bars: the satellites' numbers, upright or on their side, and the systems' names.
    const qreal numbers = numbersUpright() ? metrics.height() : widestNumber() + 2;
    const qreal bottom = numbers + metrics.height() + 6;
    const qreal top = metrics.height() / 2 + 2;
    return QRectF(chartLeft(), top, chartWidth(), std::max<qreal>(1, height() - top - bottom));
}

qreal SignalBars::slotWidth() const {
    return chartWidth() / std::max(slotCount(), 12);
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
    const qreal slot = slotWidth();
    const qreal x = area.left() + slot * slotOf(index) + slot * 0.15;
    const int snr = std::clamp(satellites_[index].snr.value_or(0), 0, kScaleTop);
    const qreal height = area.height() * snr / kScaleTop;
    return QRectF(x, area.bottom() - height, slot * 0.7, height);
}

std::vector<SignalBars::Label> SignalBars::Labels() const {
    std::vector<Label> labels;
    if (satellites_.empty())
        return labels;
    const QFontMetricsF metrics(font());
    const QRectF area = chartArea();
    const qreal slot = slotWidth();
    const bool upright = numbersUpright();
    // On their side digits, which have no descent, need their ascent; at the narrowest only
    // every step-th is shown.
    const qreal thickness = metrics.ascent();
    const int step =
        upright ? 1 : std::max(1, static_cast<int>(std::ceil((thickness + kGap) / slot)));
    qreal namesTop = area.bottom() + 2 + metrics.height();
    for (std::size_t i = 0; i < satellites_.size(); ++i) {
        if (slotOf(i) % step != 0)
            continue;
        const QString text = numberOf(satellites_[i]);
        const qreal centre = Bar(i).center().x();
        const qreal advance = metrics.horizontalAdvance(text);
        const QRectF rect =
            upright ? QRectF(centre - advance / 2, area.bottom() + 2, advance, metrics.height())
                    : QRectF(centre - metrics.height() / 2, area.bottom() + 2, metrics.height(),
                             advance);
        namesTop = std::max(namesTop, rect.bottom() + 1);
        labels.push_back({text, rect, upright});
    }
    // A system's name under its group, or its RINEX letter where the name would run into the
    // next group's.
    std::size_t first = 0;
    qreal free = 0;
    for (std::size_t i = 0; i < satellites_.size(); ++i) {
        if (i + 1 < satellites_.size() && satellites_[i + 1].system == satellites_[i].system)
            continue;
        const gnss::System system = satellites_[i].system;
        const qreal from = std::max(free, Bar(first).left());
        const qreal room = (i + 1 < satellites_.size() ? Bar(i + 1).left() : width()) - from;
        QString name = QString::fromUtf8(gnss::Name(system));
        if (metrics.horizontalAdvance(name) + kGap > room)
            name = QString::fromStdString(SatelliteLabel(system, 0)).left(1);
        const qreal advance = metrics.horizontalAdvance(name);
        if (advance + kGap <= room) {
            labels.push_back({name, QRectF(from, namesTop, advance, metrics.height()), true});
            free = from + advance + kGap;
        }
        first = i + 1;
    }
    return labels;
}

void SignalBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRectF area = chartArea();
    const QFontMetricsF metrics(font());
    const QColor background = colours.color(backgroundRole());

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

    for (std::size_t i = 0; i < satellites_.size(); ++i) {
        const SatelliteView& satellite = satellites_[i];
        const QRectF bar = Bar(i);
        if (bar.height() <= 0)
            continue;
        const QColor colour = SnrColour(satellite.snr, background);
        if (satellite.used == true) {
            painter.setPen(QPen(colour, 1));
            painter.setBrush(colour);
        } else if (satellite.used == false) {
            painter.setPen(QPen(colour, 1));
            painter.setBrush(QBrush(colour, Qt::BDiagPattern));
        } else {
            painter.setPen(UnknownUsePen(colour, 1.5));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRect(bar.adjusted(0.5, 0.5, -0.5, 0));
    }

    painter.setPen(colours.color(QPalette::WindowText));
    for (const Label& label : Labels()) {
        if (label.upright) {
            painter.drawText(label.rect, Qt::AlignHCenter | Qt::AlignTop, label.text);
            continue;
        }
        // Read from the bottom up, ending just under the bar.
        painter.save();
        painter.translate(label.rect.center().x(), label.rect.top());
        painter.rotate(-90);
        painter.drawText(QPointF(-label.rect.height(), label.rect.width() / 2), label.text);
        painter.restore();
    }
}

} // namespace kelvora
