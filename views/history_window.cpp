/*
 * Assembles the history window: four views in tabs, the chart with a row of controls above it. The
 * range box and the chart keep each other up to date, as either may change the range. A request to
 * mark a start in the trials table is passed on as the window's own signal, so listeners need not
 * know the table.
 */
#include "history_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvora::views {

// The views start without a parent; adding them to the tabs or to the chart page's layout hands
// them to Qt's ownership. The chart must exist before chartPage runs, which reads its range and
// connects to it.
HistoryWindow::HistoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), tabs_(new QTabWidget(this)), chart_(new TimeChart),
      deviation_(new DeviationMap), signal_(new SignalMap), ttff_(new TtffTable) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(tr("Receiver History"));
    // The order of these calls must match TabIndex in the header.
    tabs_->addTab(chartPage(), tr("Over time"));
    tabs_->addTab(deviation_, tr("Deviation"));
    tabs_->addTab(signal_, tr("Signal map"));
    tabs_->addTab(ttff_, tr("Time to fix"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tabs_);
    connect(ttff_, &TtffTable::markStartRequested, this, &HistoryWindow::markStartRequested);
}

QWidget* HistoryWindow::chartPage() {
    auto* page = new QWidget;
    range_ = new QComboBox(page);
    range_->setObjectName(QStringLiteral("HistoryRange"));
    range_->addItem(tr("Last 5 minutes"), int(TimeChart::Range::LastFiveMinutes));
    range_->addItem(tr("Last hour"), int(TimeChart::Range::LastHour));
    range_->addItem(tr("Whole run"), int(TimeChart::Range::WholeRun));
    // Found by the stored range value, not by row, so the entries can be reordered freely.
    range_->setCurrentIndex(range_->findData(int(chart_->CurrentRange())));
    // activated comes only from a user's choice, not from setCurrentIndex, so the update from
    // rangeChanged below does not set the chart's range again.
    connect(range_, &QComboBox::activated, this, [this](int index) {
        chart_->SetRange(TimeChart::Range(range_->itemData(index).toInt()));
    });
    connect(chart_, &TimeChart::rangeChanged, this, [this](TimeChart::Range range) {
        range_->setCurrentIndex(range_->findData(int(range)));
    });
    auto* reset = new QPushButton(tr("Reset zoom"), page);
    connect(reset, &QPushButton::clicked, chart_, &TimeChart::ResetZoom);
    auto* copy = new QPushButton(tr("Copy as image"), page);
    connect(copy, &QPushButton::clicked, chart_, &TimeChart::CopyToClipboard);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Show:"), page));
    controls->addWidget(range_);
    controls->addWidget(reset);
    controls->addStretch();
    controls->addWidget(copy);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(chart_);
    return page;
}

} // namespace kelvora::views
