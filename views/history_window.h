#pragma once

#include "deviation_map.h"
#include "signal_map.h"
#include "time_chart.h"
#include "ttff_table.h"

#include <QWidget>

class QComboBox;
class QTabWidget;

namespace kelvora::views {

// The receiver over time in one modeless window: charts, the deviation map, the signal map and
// the time-to-first-fix trials, a tab each; each view takes its data through its setter here.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // The tabs, in their order.
    enum TabIndex : int { kOverTimeTab, kDeviationTab, kSignalMapTab, kTimeToFixTab, kTabCount };

    explicit HistoryWindow(QWidget* parent = nullptr);

    void SetTimeChart(TimeChartData data) { chart_->SetData(std::move(data)); }
    void SetDeviation(DeviationData data) { deviation_->SetData(std::move(data)); }
    void SetSignalMap(SignalMapData data) { signal_->SetData(std::move(data)); }
    void SetTtffTrials(std::vector<TtffTrial> trials) { ttff_->SetTrials(std::move(trials)); }

    [[nodiscard]] TimeChart* Chart() const { return chart_; }
    [[nodiscard]] DeviationMap* Deviation() const { return deviation_; }
    [[nodiscard]] SignalMap* Signal() const { return signal_; }
    [[nodiscard]] TtffTable* Ttff() const { return ttff_; }
    [[nodiscard]] QTabWidget* Tabs() const { return tabs_; }

    [[nodiscard]] QSize sizeHint() const override { return {900, 560}; }

signals:
    void markStartRequested();

private:
    QWidget* chartPage();

    QTabWidget* tabs_;
    TimeChart* chart_;
    DeviationMap* deviation_;
    SignalMap* signal_;
    TtffTable* ttff_;
    QComboBox* range_ = nullptr;
};

} // namespace kelvora::views
