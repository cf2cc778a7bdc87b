#pragma once

// Shows a session's ReceiverHistory in the Receiver History window: hands the views their data
// through the adapter, at most twice a second and only when the history changed, and adds the
// window's own actions (reset, reference, exports). Only the tab shown is given new data: each
// view's data is built from the whole history, which at a day of cycles costs tens of
// milliseconds a view; a tab that comes to the front gets its data then. The timer's refreshes
// keep to a budget of kRefreshShare of a core: after a refresh whose data took t of processor
// time, the next waits at least t / kRefreshShare, so a long history is redrawn less often
// instead of costing more. The repaint that follows is not counted and adds about half as much.

#include "history_window.h"
#include "receiver_history.h"
#include "statistics.h"
#include "window_clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <array>
#include <optional>

class QPushButton;

namespace kelvora {

class HistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 500;
    static constexpr double kRefreshShare = 0.01;

    // The window is made here, a child window of `owner`.
    // clock: the main window's, live or a replay's.
    HistoryController(ReceiverHistory& history, const WindowClock& clock, QWidget* owner);

    void Show();
    [[nodiscard]] views::HistoryWindow* Window() const { return window_; }
    // Hands the tab shown the history as it is now, if it changed since that tab last had it.
    void Refresh();
    // How often a view was given new data.
    [[nodiscard]] int Refreshes() const { return refreshes_; }

    // The point the deviation is measured from; none: the mean of the fixes.
    void SetReference(std::optional<history::Reference> reference);
    [[nodiscard]] const std::optional<history::Reference>& Reference() const { return reference_; }

    // Writes the whole history as CSV or GPX to `path`; the error in words, or nothing.
    [[nodiscard]] std::optional<QString> ExportCsv(const QString& path) const;
    [[nodiscard]] std::optional<QString> ExportGpx(const QString& path) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addControls();
    void askReference();
    void askExport(bool gpx);

    ReceiverHistory& history_;
    const WindowClock& clock_;
    views::HistoryWindow* window_;
    QTimer timer_;
    void refreshTab(int tab);
    // The timer's refresh: Refresh once the last one's budget allows it.
    void refreshWithinBudget();

    // The history's version that each tab was last given; none: never, or out of date.
    std::array<std::optional<std::uint64_t>, views::HistoryWindow::kTabCount> drawnVersions_;
    std::optional<history::Reference> reference_;
    int refreshes_ = 0;
    QElapsedTimer sinceRefresh_;
    qint64 budgetWaitMs_ = 0; // from the last refresh's cost
};

} // namespace kelvora
