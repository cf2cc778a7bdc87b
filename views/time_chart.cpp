/*
 * Draws stacked panels of line series over a shared time axis, with a band below them for fix
 * dimension and quality. The window from shownFrom_ to shownTo_ is the central state: ranges,
 * zooming and panning set it, and painting maps it to pixels through one TimeScale. While zoomed_
 * is false, new data moves the window to suit the chosen range; once the user zooms or pans, it
 * stays put until ResetZoom or SetRange. Series are thinned to the pixel width and cached, so
 * repaints with the same data, window and width reuse the result.
 */
#include "time_chart.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kelvora::views {

namespace {

constexpr double kFiveMinutes = 300;
constexpr double kHour = 3600;
// Below this the chart shows single samples only; zooming in further shows nothing new.
constexpr double kNarrowestWindow = 5;

// Colours that stay apart on a light and on a dark background.
constexpr std::array<QRgb, 8> kSeriesColours = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728,
                                                0x9467bd, 0x8c564b, 0xe377c2, 0x17becf};

// Picks the first listed step that gives no more than about `wanted` intervals: 3600 s with 8
// wanted is 450 raw, so 600. Beyond half a day it uses whole days: 100000 raw becomes 172800.
double niceTimeStep(double span, double wanted) {
    static constexpr std::array<double, 17> steps = {
        1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
    const double raw = span / std::max(1.0, wanted);
    for (double step : steps)
        if (step >= raw)
            return step;
    return 86400 * std::ceil(raw / 86400);
}

// Rounds up to 1, 2, 5 or 10 times a power of ten: a span of 47 with 4 wanted is 11.75 raw, so 20.
// The span must be above zero because of the logarithm.
double niceValueStep(double span, double wanted) {
    const double raw = span / std::max(1.0, wanted);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double mantissa : {1.0, 2.0, 5.0, 10.0})
        if (mantissa * magnitude >= raw)
            return mantissa * magnitude;
    return 10 * magnitude;
}

// Rounds before splitting, so 59.6 reads 0:01:00 and not 0:00:60. The sign is taken off first
// because / and % would carry it into each part: -75 reads -0:01:15.
QString timeLabel(double seconds) {
    const long whole = std::lround(seconds);
    const long sign = whole < 0 ? -1 : 1;
    const long magnitude = whole * sign;
    return QStringLiteral("%1%2:%3:%4")
        .arg(sign < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 3600)
        .arg((magnitude / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

// Without a default case, compilers can warn when an enumerator is added but not handled.
// TimeChart::tr gives this free function the widget's translation context.
QString dimensionName(gnss::FixDimension dimension) {
    switch (dimension) {
    case gnss::FixDimension::NoFix:
        return TimeChart::tr("no fix");
    case gnss::FixDimension::TwoD:
        return TimeChart::tr("2D");
    case gnss::FixDimension::ThreeD:
        return TimeChart::tr("3D");
    }
    return {};
}

QString qualityName(gnss::FixQuality quality) {
    switch (quality) {
    case gnss::FixQuality::None:
        return TimeChart::tr("none");
    case gnss::FixQuality::Manual:
        return TimeChart::tr("manual");
    case gnss::FixQuality::Simulated:
        return TimeChart::tr("simulated");
    case gnss::FixQuality::DeadReckoning:
        return TimeChart::tr("dead reckoning");
    case gnss::FixQuality::Autonomous:
        return TimeChart::tr("autonomous");
    case gnss::FixQuality::Precise:
        return TimeChart::tr("precise");
    case gnss::FixQuality::Dgps:
        return TimeChart::tr("DGPS");
    case gnss::FixQuality::RtkFloat:
        return TimeChart::tr("RTK float");
    case gnss::FixQuality::RtkFixed:
        return TimeChart::tr("RTK fixed");
    }
    return {};
}

} // namespace

QColor QualityColour(gnss::FixQuality quality) {
    switch (quality) {
    case gnss::FixQuality::None:
        return QColor(0x9e9e9e);
    case gnss::FixQuality::Manual:
        return QColor(0xb39ddb);
    case gnss::FixQuality::Simulated:
        return QColor(0xce93d8);
    case gnss::FixQuality::DeadReckoning:
        return QColor(0xa1887f);
    case gnss::FixQuality::Autonomous:
        return QColor(0x42a5f5);
    case gnss::FixQuality::Precise:
        return QColor(0x26a69a);
    case gnss::FixQuality::Dgps:
        return QColor(0x00acc1);
    case gnss::FixQuality::RtkFloat:
        return QColor(0x9ccc65);
    case gnss::FixQuality::RtkFixed:
        return QColor(0x2e7d32);
    }
    return {};
}

QColor DimensionColour(gnss::FixDimension dimension) {
    switch (dimension) {
    case gnss::FixDimension::NoFix:
        return QColor(0xe53935);
    case gnss::FixDimension::TwoD:
        return QColor(0xffb300);
    case gnss::FixDimension::ThreeD:
        return QColor(0x43a047);
    }
    return {};
}

// Expects fixes sorted by time. A state lasts until the next sample, unless that lies more than
// joinWithin away. With joinWithin 2, equal fixes at 0, 1 and 2, a changed one at 3 and another at
// 10 give spans 0 to 3, 3 to 3 and 10 to 10.
std::vector<FixSpan> FixSpans(const std::vector<FixSample>& fixes, double joinWithin) {
    std::vector<FixSpan> spans;
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        const FixSample& fix = fixes[i];
        const bool nextJoined = i + 1 < fixes.size() && fixes[i + 1].time - fix.time <= joinWithin;
        const double end = nextJoined ? fixes[i + 1].time : fix.time;
        // Exact comparison works here: a joined span took its end from this very sample's time.
        // After a gap the end is still the earlier time, so a new span starts even if the state is
        // the same.
        const bool continues = !spans.empty() && spans.back().to == fix.time &&
                               spans.back().dimension == fix.dimension &&
                               spans.back().quality == fix.quality;
        if (continues)
            spans.back().to = end;
        else
            spans.push_back({fix.time, end, fix.dimension, fix.quality});
    }
    return spans;
}

TimeChart::TimeChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TimeChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Chart over time"));
    setToolTip(tr("Wheel: zoom; drag: pan; double click: back to the chosen range; Ctrl+C: copy "
                  "as an image.\nNo line is drawn where a value is unknown."));
    auto* copy = new QAction(tr("Copy as image"), this);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the chart itself has focus, which is why the focus policy
    // above lets it take focus by click or Tab.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TimeChart::CopyToClipboard);
    addAction(copy);
}

// The new version number makes panelRuns thin again; without it, an unchanged window would keep
// showing the old runs. The data must be in place before applyRange, which reads its end.
void TimeChart::SetData(TimeChartData data) {
    data_ = std::move(data);
    ++dataVersion_;
    if (!zoomed_)
        applyRange();
    update();
}

// Choosing the current range again still drops the zoom but emits nothing, so a listener that sets
// the same range back causes no loop. The signal comes last, when the window is already up to
// date.
void TimeChart::SetRange(Range range) {
    const bool changed = range != range_;
    range_ = range;
    zoomed_ = false;
    applyRange();
    update();
    if (changed)
        emit rangeChanged(range);
}

void TimeChart::ResetZoom() {
    zoomed_ = false;
    applyRange();
    update();
}

// Keeps the time `at` in the same place on screen: in a window from 0 to 100, factor 0.8 at 25
// gives 5 to 85, with 25 still a quarter of the way in. The negated test also rejects NaN.
void TimeChart::ZoomAt(double factor, double at) {
    if (!(factor > 0))
        return;
    const double span = std::max(kNarrowestWindow, (shownTo_ - shownFrom_) * factor);
    const double share = (at - shownFrom_) / (shownTo_ - shownFrom_);
    shownFrom_ = at - share * span;
    shownTo_ = shownFrom_ + span;
    zoomed_ = true;
    update();
}

void TimeChart::PanBy(double seconds) {
    shownFrom_ += seconds;
    shownTo_ += seconds;
    zoomed_ = true;
    update();
}

// Looks only at the first sample of each series, as they are sorted by time. Infinity stands for
// nothing found and becomes 0, so an empty chart still has a finite window.
double TimeChart::runStart() const {
    double start = std::numeric_limits<double>::infinity();
    for (const ChartPanel& panel : data_.panels)
        for (const ChartSeries& series : panel.series)
            if (!series.samples.empty())
                start = std::min(start, series.samples.front().time);
    if (!data_.fixes.empty())
        start = std::min(start, data_.fixes.front().time);
    return std::isfinite(start) ? start : 0;
}

double TimeChart::runEnd() const {
    double end = -std::numeric_limits<double>::infinity();
    for (const ChartPanel& panel : data_.panels)
        for (const ChartSeries& series : panel.series)
            if (!series.samples.empty())
                end = std::max(end, series.samples.back().time);
    if (!data_.fixes.empty())
        end = std::max(end, data_.fixes.back().time);
    return std::isfinite(end) ? end : 0;
}

// The window may begin before the run: five minutes ending at 120 s start at -180, hence the
// negative time labels.
void TimeChart::applyRange() {
    const double end = runEnd();
    switch (range_) {
    case Range::LastFiveMinutes:
        shownFrom_ = end - kFiveMinutes;
        break;
    case Range::LastHour:
        shownFrom_ = end - kHour;
        break;
    case Range::WholeRun:
        shownFrom_ = runStart();
        break;
    }
    // A run with one sample at 40 s shows 40 to 45. The span must stay above zero because ZoomAt
    // divides by it.
    shownTo_ = std::max(end, shownFrom_ + kNarrowestWindow);
}

// Below the panels go the band, the time labels and the legend. With a font height of 16 the
// panels end 92 pixels above the bottom, the band runs from 72 to 40, the labels start at 36 and
// the legend at 20.
QRectF TimeChart::plotArea() const {
    const QFontMetricsF metrics(font());
    const double left = metrics.horizontalAdvance(QStringLiteral("0000.0")) + 8;
    const double bottom = bandRect().height() + 3 * metrics.height() + 12;
    return QRectF(rect()).adjusted(left, 4, -12, -bottom);
}

// The left and right margins must match those of plotArea, since one TimeScale places both the
// lines and the band.
QRectF TimeChart::bandRect() const {
    const QFontMetricsF metrics(font());
    // Each row as high as its label, so that "Fix" and "Quality" stand beside their rows.
    const double rowHeight = metrics.height();
    const double left = metrics.horizontalAdvance(QStringLiteral("0000.0")) + 8;
    const double top = height() - 2 * metrics.height() - 8 - 2 * rowHeight;
    return {left, top, width() - left - 12, 2 * rowHeight};
}

// Shares the area equally: 300 pixels, three panels and a font height of 16 give strips of 100,
// each with 18 for the title, a box of 76 and a gap of 6.
QRectF TimeChart::PanelRect(std::size_t panel) const {
    const std::size_t count = data_.panels.size();
    if (panel >= count)
        return {};
    const QRectF area = plotArea();
    const double titleHeight = QFontMetricsF(font()).height() + 2;
    const double strip = area.height() / count;
    return {area.left(), area.top() + panel * strip + titleHeight, area.width(),
            std::max(1.0, strip - titleHeight - 6)};
}

TimeChart::TimeScale TimeChart::timeScale() const {
    const QRectF area = plotArea();
    return {area.left(), area.width(), shownFrom_, shownTo_ - shownFrom_};
}

int TimeChart::columns() const {
    return std::max(1, static_cast<int>(std::ceil(plotArea().width())));
}

std::vector<PlotRun> TimeChart::Runs(std::size_t panel, std::size_t series) const {
    if (panel >= data_.panels.size() || series >= data_.panels[panel].series.size())
        return {};
    return panelRuns(panel)[series];
}

// Refills the cache for all panels at once when the data version, window or width differs, so one
// paint thins at most once. The window ends are stored copies, so exact comparison is enough. The
// returned reference lasts only until the next refill, and `panel` must exist, or at() throws.
const std::vector<std::vector<PlotRun>>& TimeChart::panelRuns(std::size_t panel) const {
    const int width = columns();
    const bool current = thinned_ && thinned_->dataVersion == dataVersion_ &&
                         thinned_->from == shownFrom_ && thinned_->to == shownTo_ &&
                         thinned_->columns == width;
    if (!current) {
        thinned_ = ThinnedRuns{dataVersion_, shownFrom_, shownTo_, width, {}};
        for (const ChartPanel& each : data_.panels) {
            std::vector<std::vector<PlotRun>>& runs = thinned_->panels.emplace_back();
            for (const ChartSeries& series : each.series)
                runs.push_back(
                    ThinForColumns(series.samples, shownFrom_, shownTo_, width, data_.joinWithin));
        }
    }
    return thinned_->panels.at(panel);
}

std::pair<double, double> TimeChart::ValueAxis(std::size_t panel) const {
    if (panel >= data_.panels.size())
        return axisFor({});
    return axisFor(panelRuns(panel));
}

// Thinned runs suffice, as thinning keeps each column's lowest and highest value; the axis thus
// follows the visible window. Values from 12 to 47 give a step of 20 and an axis from 0 to 60.
std::pair<double, double> TimeChart::axisFor(const std::vector<std::vector<PlotRun>>& runs) {
    // All the values charted here (signal levels, counts, DOPs) are at least 0: the axis starts
    // there so that heights compare.
    double high = -std::numeric_limits<double>::infinity();
    double low = 0;
    for (const std::vector<PlotRun>& series : runs)
        for (const PlotRun& run : series)
            for (const PlotXY& point : run) {
                high = std::max(high, point.y);
                low = std::min(low, point.y);
            }
    // With no points, or only zeros, this gives an axis from 0 to 1 and keeps the span positive
    // for the logarithm and for yAt.
    if (!std::isfinite(high) || high <= low)
        high = low + 1;
    const double step = niceValueStep(high - low, 4);
    return {std::floor(low / step) * step, std::ceil(high / step) * step};
}

// Colours repeat after eight series, and each panel starts again at the first. Callers must pass
// existing indices.
QColor TimeChart::seriesColour(std::size_t panel, std::size_t series) const {
    const QColor given = data_.panels[panel].series[series].colour;
    return given.isValid() ? given : QColor(kSeriesColours[series % kSeriesColours.size()]);
}

// The time axis comes last because its vertical lines also cross the band, whose fills would
// otherwise cover them.
void TimeChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const TimeScale scale = timeScale();
    for (std::size_t panel = 0; panel < data_.panels.size(); ++panel)
        paintPanel(painter, panel, scale);
    paintBand(painter, scale);
    paintTimeAxis(painter, scale);
}

void TimeChart::paintPanel(QPainter& painter, std::size_t panel, const TimeScale& scale) const {
    const QRectF box = PanelRect(panel);
    const QFontMetricsF metrics(font());
    const QColor text = palette().color(QPalette::Text);
    QColor grid = text;
    grid.setAlpha(50);
    const std::vector<std::vector<PlotRun>>& runs = panelRuns(panel);
    const auto [low, high] = axisFor(runs);
    const auto yAt = [&](double value) {
        return box.bottom() - (value - low) / (high - low) * box.height();
    };

    painter.setRenderHint(QPainter::Antialiasing, false);
    const double step = niceValueStep(high - low, 4);
    // Half a step of slack keeps the top line when repeated addition of a step such as 0.1 lands
    // just above high.
    for (double value = low; value <= high + step / 2; value += step) {
        const double y = yAt(value);
        painter.setPen(grid);
        painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        painter.setPen(text);
        painter.drawText(QRectF(0, y - metrics.height() / 2, box.left() - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(value, 'g', 4));
    }
    painter.setPen(grid);
    painter.drawRect(box);

    // Title and legend on the line above the strip.
    double x = box.left();
    // Takes back the title height that PanelRect added, so the text starts at the top of the
    // strip.
    const double titleY = box.top() - metrics.height() - 2;
    painter.setPen(text);
    const QString title = data_.panels[panel].title;
    painter.drawText(QPointF(x, titleY + metrics.ascent()), title);
    x += metrics.horizontalAdvance(title) + 12;
    for (std::size_t s = 0; s < data_.panels[panel].series.size(); ++s) {
        const QString name = data_.panels[panel].series[s].name;
        painter.fillRect(QRectF(x, titleY + metrics.height() / 2 - 2, 14, 4),
                         seriesColour(panel, s));
        x += 18;
        painter.drawText(QPointF(x, titleY + metrics.ascent()), name);
        x += metrics.horizontalAdvance(name) + 12;
    }

    // Runs include a sample beyond each edge of the window, so the lines must be clipped to the
    // box; restore then frees the next drawing from the clip.
    painter.save();
    painter.setClipRect(box);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t s = 0; s < data_.panels[panel].series.size(); ++s) {
        painter.setPen(QPen(seriesColour(panel, s), 0));
        for (const PlotRun& run : runs[s]) {
            // A single point makes no line segment, so a lone sample between gaps would vanish
            // without its own dot.
            if (run.size() == 1) {
                const QPointF at(scale.X(run.front().x), yAt(run.front().y));
                painter.drawPoint(at);
                continue;
            }
            QPolygonF line;
            line.reserve(static_cast<qsizetype>(run.size()));
            for (const PlotXY& point : run)
                line << QPointF(scale.X(point.x), yAt(point.y));
            painter.drawPolyline(line);
        }
    }
    painter.restore();
}

void TimeChart::paintBand(QPainter& painter, const TimeScale& scale) const {
    const QRectF band = bandRect();
    const double rowHeight = band.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(band);
    for (const FixSpan& span : FixSpans(data_.fixes, data_.joinWithin)) {
        if (span.to < shownFrom_ || span.from > shownTo_)
            continue;
        const double left = scale.X(span.from);
        // A span of one sample has no length in time; one pixel keeps it visible.
        const double width = std::max(1.0, scale.X(span.to) - left);
        if (span.dimension)
            painter.fillRect(QRectF(left, band.top(), width, rowHeight),
                             DimensionColour(*span.dimension));
        if (span.quality)
            painter.fillRect(QRectF(left, band.top() + rowHeight, width, rowHeight),
                             QualityColour(*span.quality));
    }
    // The clip has to go before the row labels, which stand left of the band.
    painter.restore();
    QColor frame = palette().color(QPalette::Text);
    frame.setAlpha(50);
    painter.setPen(frame);
    painter.drawRect(band);
    const QFontMetricsF metrics(font());
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRectF(0, band.top(), band.left() - 4, rowHeight),
                     Qt::AlignRight | Qt::AlignVCenter, tr("Fix"));
    painter.drawText(QRectF(0, band.top() + rowHeight, band.left() - 4, rowHeight),
                     Qt::AlignRight | Qt::AlignVCenter, tr("Quality"));

    // The legend names what the data holds, dimensions first.
    std::vector<std::pair<QColor, QString>> entries;
    // Indexed by enumerator value, so the values must stay below the array sizes. Flags list each
    // state once, in enum order, and count all fixes, including those outside the window.
    std::array<bool, 3> dimensions{};
    std::array<bool, gnss::kFixQualityCount> qualities{};
    for (const FixSample& fix : data_.fixes) {
        if (fix.dimension)
            dimensions[static_cast<std::size_t>(*fix.dimension)] = true;
        if (fix.quality)
            qualities[static_cast<std::size_t>(*fix.quality)] = true;
    }
    for (std::size_t d = 0; d < dimensions.size(); ++d)
        if (dimensions[d])
            entries.emplace_back(DimensionColour(static_cast<gnss::FixDimension>(d)),
                                 dimensionName(static_cast<gnss::FixDimension>(d)));
    for (std::size_t q = 0; q < qualities.size(); ++q)
        if (qualities[q])
            entries.emplace_back(QualityColour(static_cast<gnss::FixQuality>(q)),
                                 qualityName(static_cast<gnss::FixQuality>(q)));
    double x = band.left();
    const double y = height() - metrics.height() - 4;
    for (const auto& [colour, name] : entries) {
        painter.fillRect(QRectF(x, y + 2, 10, metrics.height() - 4), colour);
        x += 14;
        painter.drawText(QPointF(x, y + metrics.ascent()), name);
        x += metrics.horizontalAdvance(name) + 12;
    }
}

void TimeChart::paintTimeAxis(QPainter& painter, const TimeScale& scale) const {
    const QRectF band = bandRect();
    const QFontMetricsF metrics(font());
    const double span = shownTo_ - shownFrom_;
    // Allows 1.8 label widths per label: 720 pixels with labels of 50 want 8, so a window of 300 s
    // gets a step of 60.
    const double step = niceTimeStep(
        span, band.width() / (metrics.horizontalAdvance(QStringLiteral("00:00:00")) * 1.8));
    QColor grid = palette().color(QPalette::Text);
    grid.setAlpha(50);
    const QRectF area = plotArea();
    // Starts at the first multiple of the step inside the window (130 with step 60 gives 180), so
    // ticks stay on round times while panning.
    for (double t = std::ceil(shownFrom_ / step) * step; t <= shownTo_; t += step) {
        const double x = scale.X(t);
        painter.setPen(grid);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, band.bottom() + 3));
        painter.setPen(palette().color(QPalette::Text));
        const QString label = timeLabel(t);
        const double w = metrics.horizontalAdvance(label);
        painter.drawText(
            QPointF(std::clamp(x - w / 2, 0.0, width() - w), band.bottom() + 4 + metrics.ascent()),
            label);
    }
}

QImage TimeChart::Image() {
    // Sized in device pixels: 800 x 600 at ratio 2 becomes 1600 x 1200. The ratio must be set
    // before render so that painting still uses widget coordinates and comes out sharp.
    QImage image(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio());
    image.fill(palette().color(QPalette::Base));
    render(&image);
    return image;
}

void TimeChart::CopyToClipboard() {
    QApplication::clipboard()->setImage(Image());
}

void TimeChart::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // A usual wheel notch is 120 units: one up narrows the window to 0.8, one down widens it to
    // 1.25. Smaller steps from touchpads multiply up to the same result.
    ZoomAt(std::pow(0.8, steps), timeScale().Time(event->position().x()));
    event->accept();
}

void TimeChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragFrom_ = event->position();
}

void TimeChart::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_)
        return;
    const double dx = event->position().x() - dragFrom_->x();
    dragFrom_ = event->position();
    // Dragging right shows earlier times, hence the minus: 60 pixels of a 600 pixel plot over 300
    // s pan by -30 s. dragFrom_ moves along with the pointer, so each event adds only its own
    // distance.
    PanBy(-dx / plotArea().width() * (shownTo_ - shownFrom_));
}

void TimeChart::mouseReleaseEvent(QMouseEvent*) {
    dragFrom_.reset();
}

void TimeChart::mouseDoubleClickEvent(QMouseEvent*) {
    ResetZoom();
}

// exec runs until the menu closes, so the menu can live on the stack.
void TimeChart::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(tr("Last 5 minutes"), this, [this] { SetRange(Range::LastFiveMinutes); });
    menu.addAction(tr("Last hour"), this, [this] { SetRange(Range::LastHour); });
    menu.addAction(tr("Whole run"), this, [this] { SetRange(Range::WholeRun); });
    menu.addAction(tr("Reset zoom"), this, &TimeChart::ResetZoom);
    menu.addSeparator();
    menu.addAction(tr("Copy as image"), this, &TimeChart::CopyToClipboard);
    menu.exec(event->globalPos());
}

} // namespace kelvora::views
