#pragma once

#include "paint_cadence.h"
#include "pane_line_store.h"
#include "pane_options.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QMenu;
class QMimeData;

class QAction;

namespace kelvora {

class PaneLog;
struct LaidOutLine;

// A place in a pane's text: a line by its number in the store and a UTF-16 column in it.
struct PanePosition {
    std::uint64_t line = 0;
    qsizetype column = 0;
    friend auto operator<=>(const PanePosition&, const PanePosition&) = default;
};

// A read-only log pane for long runs. It keeps its lines compactly (PaneLineStore), at most
// Budget() of them, the oldest leaving first, and paints only the lines in view.
//
// A line is stored the moment it is appended; the view catches up on the ticks of its paint
// cadence (its own, or its window's, shared by every pane of it): in the next turn of the event
// loop after a quiet spell, otherwise at most every few display frames, because repainting per
// line costs far more than the line itself when a fast serial line floods it.
// While the view is at the bottom it follows new lines; once the user scrolls up it stays
// on the lines shown until the user scrolls back to the bottom.
class LogPane : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The longest a new line waits to be shown while lines keep arriving.
    static constexpr int kRepaintIntervalMs = PaintCadence::kMaxIntervalMs;
    // Space between the frame and the text, as a text view leaves it.
    static constexpr int kMargin = 4;

    explicit LogPane(QWidget* parent = nullptr);
    ~LogPane() override;

    void SetLines(const std::vector<std::string_view>& utf8Lines);
    void AppendLine(const QString& line);
    // Removes every line.
    void Clear();
    // Brings the view up to date with the lines appended so far.
    void Flush();
    // Catches up on the ticks of cadence from now on, e.g. the window's shared one.
    void SetCadence(PaintCadence* cadence);
    // Puts action at the end of the context menu, after the pane's own entries: what the
    // window offers from every pane.
    void AddMenuAction(QAction* action);
    [[nodiscard]] QStringList Lines() const;
    [[nodiscard]] std::uint64_t LineCount() const { return store_.Count(); }
    [[nodiscard]] QString Line(std::uint64_t index) const { return store_.Line(index); }
    [[nodiscard]] const PaneLineStore& Store() const { return store_; }

    // At most this many lines stay in the pane (and in memory); at least 1.
    void SetBudget(std::uint64_t lines);
    [[nodiscard]] std::uint64_t Budget() const { return budget_; }

    [[nodiscard]] bool IsFollowing() const { return following_; }
    // The number of the line at the top of the view.
    [[nodiscard]] std::uint64_t TopLine() const;
    void ScrollToLine(std::uint64_t number);

    void SelectAll();
    void Select(PanePosition anchor, PanePosition cursor);
    [[nodiscard]] QString SelectedText() const;
    // The text from one position to a later one, lines joined by newlines; empty otherwise.
    [[nodiscard]] QString TextBetween(PanePosition from, PanePosition to) const;
    // Ends whose lines have left stand at the start of the oldest line kept.
    [[nodiscard]] bool HasSelection() const { return Anchor() != Cursor(); }
    [[nodiscard]] PanePosition Cursor() const { return clamped(cursor_); }
    [[nodiscard]] PanePosition Anchor() const { return clamped(anchor_); }
    // The selection's start and end, in the order of the text.
    [[nodiscard]] std::pair<PanePosition, PanePosition> orderedSelection() const {
        const PanePosition anchor = Anchor();
        const PanePosition cursor = Cursor();
        return anchor < cursor ? std::pair{anchor, cursor} : std::pair{cursor, anchor};
    }
    void Copy() const;
    // The selection as other programs get it through the X11 primary selection. Its text is
    // built when one asks for it, from what is selected then: a selection of a long pane runs
    // to a hundred megabytes of text, and most selections are never pasted.
    [[nodiscard]] std::unique_ptr<QMimeData> SelectionMimeData() const;

    // The lines as UTF-8 text, one line end after each; false with the reason in error.
    bool SaveTo(const QString& path, QString& error) const;
    // From now on every appended line is also written to the file; false with the reason why
    // not (without the path). Starting another log ends the one before; a log that stops
    // writing later says so by LogFailed.
    bool StartLog(const QString& path, QString& reason);
    void StopLog();
    [[nodiscard]] bool IsLogging() const;

    // Offsets into the lines joined by newlines, as accessibility counts them.
    [[nodiscard]] std::uint64_t CharacterCount() const;
    [[nodiscard]] std::uint64_t OffsetOf(PanePosition position) const;
    [[nodiscard]] PanePosition PositionAt(std::uint64_t offset) const;
    [[nodiscard]] PanePosition PositionAtPoint(QPoint viewportPoint) const;
    [[nodiscard]] QRect CharacterRect(PanePosition position) const;

    [[nodiscard]] int LineHeight() const;
    [[nodiscard]] QMenu* CreateContextMenu();

signals:
    void DoubleClicked();
    // The view has taken in new lines (or lost old ones).
    void LinesShown();
    // Something the user asked for failed; the window shows it in its error display.
    void ErrorRaised(const QString& message);
    // The log at path stopped writing, for the reason given.
    void LogFailed(const QString& path, const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] PanePosition clamped(PanePosition position) const;
    [[nodiscard]] int visibleRows() const;
    void updateScrollBars();
    void setTopIndex(std::uint64_t index);
    // Brings the viewport's pixels to the view's current top line and horizontal position.
    void moveViewport();
    // Repaints the rows of the lines numbered from to to that are in view.
    void updateLines(std::uint64_t from, std::uint64_t to);
    void ensureVisible(PanePosition position);
    void moveCursor(PanePosition position, bool extend);
    void selectionChanged();
    void saveAs();
    void logToFile();
    void enforceBudget();
    void requestFlush();
    [[nodiscard]] bool hintValid() const;
    [[nodiscard]] std::uint64_t lineStart(std::uint64_t number) const;

    PaneLineStore store_;
    std::uint64_t budget_ = kDefaultPaneBudget;
    std::uint64_t shownFirst_ = 0; // store's first line number when the view last caught up
    std::uint64_t shownEnd_ = 0;   // and one past its newest line
    bool following_ = true;
    bool scrollingByProgram_ = false;
    int widest_ = 0; // widest line painted so far, in pixels
    // The top line and horizontal position that the viewport's pixels show.
    std::uint64_t paintedTop_ = 0;
    int paintedLeft_ = 0;
    // The lines in view, laid out, by number: a line keeps its text for good, and while lines
    // arrive most of those in view were in view before.
    std::unordered_map<std::uint64_t, std::unique_ptr<LaidOutLine>> laidOut_;
    PanePosition anchor_;
    PanePosition cursor_;
    bool selectingWithMouse_ = false;
    PaintCadence ownCadence_;
    PaintCadence* cadence_ = nullptr;
    QList<QPointer<QAction>> menuActions_;
    std::unique_ptr<PaneLog> log_;
    // The start offset of a line asked for lately, valid while the oldest line stays.
    struct OffsetHint {
        std::uint64_t line = 0;
        std::uint64_t offset = 0;
        std::uint64_t first = 0;
    };
    mutable OffsetHint hint_;
};

// The pane text of a unit's bytes. The receiver sends bytes, not UTF-8; each byte is shown
// by something visible, and one unit stays one line of the pane:
//   0x00 to 0x1F  its control picture, U+2400 + byte (NUL ␀, LF ␊, CR ␍, ESC ␛)
//   0x7F          ␡ (U+2421)
//   0x80 to 0x9F  the four characters \xNN, NN in upper-case hexadecimal (C1 controls have
//                 no pictures)
//   0xA0 to 0xFF  the Latin-1 character, as 0x20 to 0x7E are ASCII
// A CR at the end is not shown: it would end the line twice. Copying and saving a pane give
// this text, as it is shown.
QString PaneLineFromBytes(std::span<const std::uint8_t> bytes);

// The fonts of a pane: the family asked for, then ones that have the control pictures and
// the other symbols that a unit's bytes may be shown as.
QFont PaneFont(const QFont& base);

// Lets screen readers read a pane's text; installed once by the first pane.
void InstallPaneAccessibility();

} // namespace kelvora
