#pragma once

// Shows a session's ReceiverHistory in the Receiver History window: hands the views their data
// through the adapter, at most twice a second and only when the history changed, and adds the
// window's own actions (reset, reference, exports).

#include "receiver_history.h"
#include "statistics.h"
#include "window_clock.h"

#include <QObject>
#include <QTimer>
#include <optional>

class QPushButton;

namespace kelvora {

namespace views {
class HistoryWindow;
}

class HistoryController : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 500;

    // The window is made here, a child window of `owner`.
    // clock: the main window's, live or a replay's.
    HistoryController(ReceiverHistory& history, const WindowClock& clock, QWidget* owner);

    void Show();
    [[nodiscard]] views::HistoryWindow* Window() const { return window_; }
    // Hands the views the history as it is now, if it changed since the last time.
    void Refresh();
    // How often the views were given new data.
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
    std::optional<std::uint64_t> drawnVersion_;
    std::optional<history::Reference> reference_;
    int refreshes_ = 0;
};

} // namespace kelvora
