#pragma once

#include "tmc_decoding.h"
#include "tmc_message_list.h"
#include "window_clock.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kelvora {

// The TMC messages decoded as ISO 14819-1 means them: the current messages in words, sorted by
// road and location, with their age, their groups and whether they arrived whole; below them
// what replaced, cancelled or expired which message. A window of its own beside the main
// window, never modal. It reads the decoding that the main window feeds, at most twice a
// second while shown: the rows are rebuilt only when the decoding changed, the ages follow the
// time. A filter hides the rows whose text does not hold it; Ctrl+C and the context menu copy
// the selected rows (all shown rows when none is selected) as text.
class TmcMessagesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 500;

    enum MessageColumn {
        LocationColumn,
        EventsColumn,
        DetailsColumn,
        UpdateClassColumn,
        UrgencyColumn,
        DirectionalityColumn,
        DurationColumn,
        PersistenceColumn,
        GroupsColumn,
        AgeColumn,
        MessageColumns
    };
    enum OutcomeColumn { OutcomeAgeColumn, OldColumn, OutcomeColumn, ByColumn, OutcomeColumns };

    // clock: the main window's, live or a replay's, for the messages' ages.
    TmcMessagesWindow(const TmcDecoding& decoding, const WindowClock& clock,
                      QWidget* parent = nullptr);

    // Shows what the decoding holds at `now`: the rows when it changed since the last
    // refresh, the ages always.
    void Refresh(TmcDecoding::TimePoint now);
    void Refresh() { Refresh(clock_.Now()); }

    // The text that Copy puts on the clipboard: the selected rows of the table that has the
    // focus (of the message table when neither has), or all its shown rows when none is
    // selected; one line a row.
    [[nodiscard]] QString CopyText(TmcDecoding::TimePoint now) const;
    void Copy() const;
    // Adds an action of another window to the context menu, after the window's own.
    void AddMenuAction(QAction* action) { menuActions_.append(action); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Ctrl+C in a table copies its rows, not the current cell as a table view would.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRows();
    void showAges(TmcDecoding::TimePoint now);
    void applyFilter();
    void showSummary();
    void showMenu(QTableWidget* table, const QPoint& at);
    [[nodiscard]] QTableWidget* copiedTable() const;

    const TmcDecoding& decoding_;
    const WindowClock& clock_;
    QLineEdit* filter_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* messages_ = nullptr;
    QTableWidget* outcomes_ = nullptr;
    QList<QAction*> menuActions_;
    QTimer timer_{this};
    std::optional<std::uint64_t> shownGeneration_;
    std::vector<TmcMessageRow> messageRows_;
    std::vector<TmcOutcomeRow> outcomeRows_;
};

} // namespace kelvora
