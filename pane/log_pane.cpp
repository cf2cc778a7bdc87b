#include "log_pane.h"

#include "pane_log.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace kelvora {

// One line laid out in the pane's font, for painting and for finding columns.
struct LaidOutLine {
    LaidOutLine(const QString& text, const QFont& font) : layout(text, font) {
        layout.setCacheEnabled(true);
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

namespace {

// Unicode's Control Pictures block: U+2400 + byte for the C0 controls, U+2421 for DEL.
constexpr char16_t kFirstControlPicture = u'\u2400';
constexpr char16_t kDeletePicture = u'\u2421';

// Fonts for the characters that Liberation Sans lacks: FreeSans has the control pictures
// (U+2400 to U+2426), which DejaVu Sans has not; DejaVu Sans has most other symbols.
const QStringList kFallbackFamilies{QStringLiteral("FreeSans"), QStringLiteral("DejaVu Sans")};

// A scroll bar that repaints only when what it shows changes. While lines arrive, a pane's
// range grows on every repaint interval, yet its handle moves by a whole pixel only now and
// then, and the style's repaint of a bar is what such a change costs most. A change often
// comes in steps (range, then value) whose middle looks different, so the bar compares once
// the steps are done, before the window repaints.
class PaneScrollBar : public QScrollBar {
public:
    PaneScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

protected:
    void sliderChange(SliderChange) override {
        if (checkPending_)
            return;
        checkPending_ = true;
        QMetaObject::invokeMethod(this, &PaneScrollBar::repaintIfChanged, Qt::QueuedConnection);
    }

private:
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    [[nodiscard]] Look look() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }
    void repaintIfChanged() {
        checkPending_ = false;
        const Look now = look();
        if (shown_ && *shown_ == now)
            return;
        shown_ = now;
        update();
    }
    // What the bar was last asked to show; a resize or a new style repaints it anyway.
    std::optional<Look> shown_;
    bool checkPending_ = false;
};

qsizetype columnCount(const PaneLineStore& store, std::uint64_t number) {
    return static_cast<qsizetype>(store.Utf16Length(number - store.FirstNumber()));
}

// A pane's selection offered to other programs, read from the pane when one asks. By then the
// pane may be gone or have another selection, or lines may have left it: what is offered is
// what the pane has selected at that moment, if anything.
class PaneSelectionData : public QMimeData {
public:
    explicit PaneSelectionData(const LogPane* pane) : pane_(pane) {}

    [[nodiscard]] QStringList formats() const override {
        return selected() ? QStringList{kPlainText} : QStringList{};
    }

protected:
    [[nodiscard]] QVariant retrieveData(const QString& format, QMetaType) const override {
        if (format != kPlainText || !selected())
            return {};
        return pane_->SelectedText();
    }

private:
    static inline const QString kPlainText = QStringLiteral("text/plain");

    [[nodiscard]] bool selected() const { return pane_ && pane_->HasSelection(); }

    QPointer<const LogPane> pane_;
};

// C1 controls have no pictures of their own, and fonts draw them as empty boxes.
bool isC1Control(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F;
}

} // namespace

QFont PaneFont(const QFont& base) {
    QFont font = base;
    QStringList families = base.families();
    if (families.isEmpty())
        families.append(base.family());
    for (const QString& fallback : kFallbackFamilies)
        if (!families.contains(fallback))
            families.append(fallback);
    font.setFamilies(families);
    return font;
}

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBar(new PaneScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new PaneScrollBar(Qt::Horizontal, this));
    // On every range change QAbstractScrollArea lays its children out again, to show or hide a
    // bar as needed, and raises both bars on the way, which repaints them whole. Here both
    // bars are always shown, and a resize still lays them out.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    InstallPaneAccessibility();
    setFont(PaneFont(font()));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(20);
    SetCadence(&ownCadence_);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Only the user's scrolling decides whether the view follows new lines.
        if (!scrollingByProgram_)
            following_ = value == verticalScrollBar()->maximum();
    });
    updateScrollBars();
}

LogPane::~LogPane() = default;

void LogPane::SetLines(const std::vector<std::string_view>& utf8Lines) {
    Clear();
    for (std::string_view line : utf8Lines)
        store_.AppendUtf8(line);
    enforceBudget();
    Flush();
    setTopIndex(0);
}

void LogPane::AppendLine(const QString& line) {
    store_.Append(line);
    if (log_)
        log_->Append(line);
    enforceBudget();
    requestFlush();
}

void LogPane::enforceBudget() {
    if (store_.Count() > budget_)
        store_.DropOldest(store_.Count() - budget_);
}

void LogPane::SetCadence(PaintCadence* cadence) {
    if (cadence_)
        disconnect(cadence_, &PaintCadence::Tick, this, &LogPane::Flush);
    cadence_ = cadence;
    connect(cadence_, &PaintCadence::Tick, this, &LogPane::Flush);
}

void LogPane::requestFlush() {
    cadence_->Request();
}

void LogPane::Clear() {
    store_.Clear();
    anchor_ = cursor_ = {};
    hint_ = {};
    laidOut_.clear();
    widest_ = 0;
    shownFirst_ = shownEnd_ = 0;
    following_ = true;
    updateScrollBars();
    setTopIndex(0);
    horizontalScrollBar()->setValue(0);
    paintedTop_ = TopLine();
    paintedLeft_ = 0;
    viewport()->update();
    emit LinesShown();
}

void LogPane::Flush() {
    if (shownFirst_ == store_.FirstNumber() && shownEnd_ == store_.EndNumber())
        return;
    const std::uint64_t top = TopLine();
    const std::uint64_t shownBefore = shownEnd_;
    shownFirst_ = store_.FirstNumber();
    shownEnd_ = store_.EndNumber();
    updateScrollBars();
    if (following_)
        setTopIndex(static_cast<std::uint64_t>(verticalScrollBar()->maximum()));
    else
        setTopIndex(top > shownFirst_ ? top - shownFirst_ : 0);
    moveViewport();
    updateLines(std::max(shownBefore, shownFirst_), shownEnd_);
    // A caret whose line has left stands at the start of the oldest line kept, as Cursor()
    // says, and that row was painted without it.
    if (cursor_.line < shownFirst_) {
        cursor_ = Cursor();
        updateLines(cursor_.line, cursor_.line + 1);
    }
    emit LinesShown();
}

void LogPane::moveViewport() {
    const std::uint64_t top = TopLine();
    const int left = horizontalScrollBar()->value();
    if (top == paintedTop_ && left == paintedLeft_)
        return;
    const std::uint64_t lines = top > paintedTop_ ? top - paintedTop_ : paintedTop_ - top;
    if (lines > static_cast<std::uint64_t>(visibleRows()) ||
        std::abs(left - paintedLeft_) >= viewport()->width()) {
        viewport()->update();
    } else {
        // The backing store moves what stays in view; only the strip it uncovers is painted.
        // The margin above the first row stays empty, so it is left out of the move.
        const int dy = static_cast<int>(lines) * LineHeight() * (top > paintedTop_ ? -1 : 1);
        const QRect rows(0, kMargin, viewport()->width(), viewport()->height() - kMargin);
        viewport()->scroll(paintedLeft_ - left, dy, rows);
    }
    paintedTop_ = top;
    paintedLeft_ = left;
}

void LogPane::updateLines(std::uint64_t from, std::uint64_t to) {
    const std::uint64_t top = TopLine();
    const std::uint64_t end = top + static_cast<std::uint64_t>(visibleRows()) + 1;
    from = std::max(from, top);
    to = std::min(to, end);
    if (from >= to)
        return;
    const int height = LineHeight();
    viewport()->update(0, kMargin + static_cast<int>(from - top) * height, viewport()->width(),
                       static_cast<int>(to - from) * height);
}

QStringList LogPane::Lines() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(store_.Count()));
    for (std::uint64_t i = 0; i < store_.Count(); ++i)
        lines.append(store_.Line(i));
    return lines;
}

void LogPane::SetBudget(std::uint64_t lines) {
    budget_ = std::max<std::uint64_t>(lines, 1);
    enforceBudget();
    Flush();
}

int LogPane::LineHeight() const {
    return fontMetrics().lineSpacing();
}

int LogPane::visibleRows() const {
    return std::max(1, (viewport()->height() - kMargin) / LineHeight());
}

std::uint64_t LogPane::TopLine() const {
    return shownFirst_ + static_cast<std::uint64_t>(verticalScrollBar()->value());
}

void LogPane::updateScrollBars() {
    scrollingByProgram_ = true;
    const std::uint64_t shown = shownEnd_ - shownFirst_;
    const auto rows = static_cast<std::uint64_t>(visibleRows());
    const std::uint64_t limit = std::numeric_limits<int>::max();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::min(shown > rows ? shown - rows : 0, limit)));
    vertical->setPageStep(static_cast<int>(rows));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, widest_ + 2 * kMargin - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    scrollingByProgram_ = false;
}

void LogPane::setTopIndex(std::uint64_t index) {
    scrollingByProgram_ = true;
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::uint64_t>(
        index, static_cast<std::uint64_t>(verticalScrollBar()->maximum()))));
    scrollingByProgram_ = false;
}

void LogPane::ScrollToLine(std::uint64_t number) {
    verticalScrollBar()->setValue(static_cast<int>(
        std::min<std::uint64_t>(number > shownFirst_ ? number - shownFirst_ : 0,
                                static_cast<std::uint64_t>(verticalScrollBar()->maximum()))));
}

void LogPane::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const bool atBottom = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateScrollBars();
    if (following_ && atBottom)
        setTopIndex(static_cast<std::uint64_t>(verticalScrollBar()->maximum()));
}

void LogPane::scrollContentsBy(int, int) {
    // The scroll bar's value counts from the oldest line shown, which moves as lines leave:
    // what the view moves by follows from the line numbers instead.
    moveViewport();
}

void LogPane::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        if (!font().families().contains(kFallbackFamilies.first()))
            setFont(PaneFont(font()));
        widest_ = 0;
        laidOut_.clear();
        updateScrollBars();
        viewport()->update();
    }
}

void LogPane::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = LineHeight();
    const int left = kMargin - horizontalScrollBar()->value();
    const std::uint64_t top = TopLine();
    const std::uint64_t first = store_.FirstNumber();
    const auto [from, to] = orderedSelection();
    QTextLayout::FormatRange selected;
    selected.format.setBackground(palette().brush(QPalette::Highlight));
    selected.format.setForeground(palette().brush(QPalette::HighlightedText));
    // Only the rows the paint asks for are drawn: after a scroll that is the uncovered strip.
    const QRect area = event->rect();
    // The caret shows where the keys extend the selection from. It is drawn with its line, so
    // a paint of other rows (the new lines of a flood) neither draws nor costs it.
    const bool caretShown = hasFocus();
    const PanePosition caret = Cursor();
    const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    const int rows = visibleRows();
    const int firstRow = std::max(0, (area.top() - kMargin) / height);
    const int lastRow = std::min(rows, (area.bottom() - kMargin) / height);
    int widest = widest_;
    std::unordered_map<std::uint64_t, std::unique_ptr<LaidOutLine>> laidOut;
    for (int row = 0; row <= rows; ++row) {
        // Lines that have left the store or are not shown yet leave their rows empty.
        const std::uint64_t number = top + static_cast<std::uint64_t>(row);
        if (number < first)
            continue;
        if (number >= shownEnd_)
            break;
        auto known = laidOut_.find(number);
        const bool painted = row >= firstRow && row <= lastRow;
        if (known == laidOut_.end() && !painted)
            continue;
        std::unique_ptr<LaidOutLine>& kept = laidOut[number];
        kept = known != laidOut_.end()
                   ? std::move(known->second)
                   : std::make_unique<LaidOutLine>(store_.Line(number - first), font());
        if (!painted)
            continue;
        LaidOutLine& text = *kept;
        QList<QTextLayout::FormatRange> selections;
        if (from != to && number >= from.line && number <= to.line) {
            selected.start = number == from.line ? static_cast<int>(from.column) : 0;
            selected.length = (number == to.line ? static_cast<int>(to.column)
                                                 : static_cast<int>(text.layout.text().size())) -
                              selected.start;
            selections.append(selected);
        }
        const QPointF origin(left, kMargin + row * height);
        text.layout.draw(&painter, origin, selections);
        if (caretShown && number == caret.line) {
            const qreal x = origin.x() + text.line.cursorToX(static_cast<int>(caret.column));
            painter.fillRect(QRectF(x, origin.y(), caretWidth, height), palette().text());
        }
        widest = std::max(widest, static_cast<int>(std::ceil(text.line.naturalTextWidth())));
    }
    laidOut_ = std::move(laidOut);
    if (widest != widest_) {
        widest_ = widest;
        updateScrollBars();
    }
}

PanePosition LogPane::clamped(PanePosition position) const {
    if (store_.Empty())
        return {store_.FirstNumber(), 0};
    if (position.line < store_.FirstNumber())
        return {store_.FirstNumber(), 0};
    if (position.line >= store_.EndNumber())
        return {store_.EndNumber() - 1, columnCount(store_, store_.EndNumber() - 1)};
    position.column = std::clamp<qsizetype>(position.column, 0, columnCount(store_, position.line));
    return position;
}

PanePosition LogPane::PositionAtPoint(QPoint point) const {
    if (store_.Empty())
        return {store_.FirstNumber(), 0};
    const int row = (point.y() - kMargin) / LineHeight() - (point.y() < kMargin ? 1 : 0);
    const auto first = static_cast<std::int64_t>(store_.FirstNumber());
    const auto last = static_cast<std::int64_t>(store_.EndNumber()) - 1;
    const auto number = static_cast<std::uint64_t>(
        std::clamp(static_cast<std::int64_t>(TopLine()) + row, first, last));
    LaidOutLine text(store_.Line(number - store_.FirstNumber()), font());
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    return {number, text.line.xToCursor(x)};
}

QRect LogPane::CharacterRect(PanePosition position) const {
    position = clamped(position);
    if (store_.Empty())
        return {};
    const QString line = store_.Line(position.line - store_.FirstNumber());
    LaidOutLine text(line, font());
    const auto row =
        static_cast<std::int64_t>(position.line) - static_cast<std::int64_t>(TopLine());
    const int x = kMargin - horizontalScrollBar()->value() +
                  static_cast<int>(text.line.cursorToX(static_cast<int>(position.column)));
    const int next =
        position.column < line.size()
            ? kMargin - horizontalScrollBar()->value() +
                  static_cast<int>(text.line.cursorToX(static_cast<int>(position.column) + 1))
            : x + 1;
    return {x, kMargin + static_cast<int>(row) * LineHeight(), std::max(1, next - x), LineHeight()};
}

void LogPane::ensureVisible(PanePosition position) {
    const std::uint64_t top = TopLine();
    const auto rows = static_cast<std::uint64_t>(visibleRows());
    if (position.line < top)
        ScrollToLine(position.line);
    else if (position.line >= top + rows)
        ScrollToLine(position.line - rows + 1);
    const QRect rect = CharacterRect(position);
    QScrollBar* horizontal = horizontalScrollBar();
    if (rect.left() < kMargin)
        horizontal->setValue(horizontal->value() + rect.left() - kMargin);
    else if (rect.right() > viewport()->width() - kMargin)
        horizontal->setValue(horizontal->value() + rect.right() - viewport()->width() + kMargin);
}

void LogPane::Select(PanePosition anchor, PanePosition cursor) {
    anchor_ = clamped(anchor);
    cursor_ = clamped(cursor);
    selectionChanged();
}

void LogPane::SelectAll() {
    if (store_.Empty())
        return;
    Select({store_.FirstNumber(), 0},
           {store_.EndNumber() - 1, columnCount(store_, store_.EndNumber() - 1)});
}

void LogPane::selectionChanged() {
    viewport()->update();
    if (HasSelection() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setMimeData(SelectionMimeData().release(),
                                               QClipboard::Selection);
}

std::unique_ptr<QMimeData> LogPane::SelectionMimeData() const {
    return std::make_unique<PaneSelectionData>(this);
}

QString LogPane::SelectedText() const {
    const auto [from, to] = orderedSelection();
    return TextBetween(from, to);
}

QString LogPane::TextBetween(PanePosition from, PanePosition to) const {
    QString text;
    for (std::uint64_t number = from.line; number <= to.line && from < to; ++number) {
        const QString line = store_.Line(number - store_.FirstNumber());
        const qsizetype start = number == from.line ? from.column : 0;
        const qsizetype end = number == to.line ? to.column : line.size();
        text += QStringView(line).mid(start, end - start);
        if (number != to.line)
            text += u'\n';
    }
    return text;
}

void LogPane::Copy() const {
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void LogPane::moveCursor(PanePosition position, bool extend) {
    cursor_ = clamped(position);
    if (!extend)
        anchor_ = cursor_;
    ensureVisible(cursor_);
    selectionChanged();
}

void LogPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    selectingWithMouse_ = true;
    cursor_ = PositionAtPoint(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = cursor_;
    viewport()->update();
}

void LogPane::mouseMoveEvent(QMouseEvent* event) {
    if (!selectingWithMouse_)
        return QAbstractScrollArea::mouseMoveEvent(event);
    cursor_ = PositionAtPoint(event->position().toPoint());
    ensureVisible(cursor_);
    viewport()->update();
}

void LogPane::mouseReleaseEvent(QMouseEvent* event) {
    if (!selectingWithMouse_)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    selectingWithMouse_ = false;
    selectionChanged();
}

void LogPane::mouseDoubleClickEvent(QMouseEvent*) {
    selectingWithMouse_ = false;
    emit DoubleClicked();
}

void LogPane::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll))
        return SelectAll();
    if (event->matches(QKeySequence::Copy))
        return Copy();
    if (store_.Empty())
        return QAbstractScrollArea::keyPressEvent(event);
    const PanePosition at = Cursor();
    const std::uint64_t first = store_.FirstNumber();
    const std::uint64_t last = store_.EndNumber() - 1;
    const auto rows = static_cast<std::uint64_t>(visibleRows());
    const qsizetype length = columnCount(store_, at.line);
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        PanePosition to;
    };
    const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar,
         at.column < length || at.line == last ? PanePosition{at.line, at.column + 1}
                                               : PanePosition{at.line + 1, 0}},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
         at.column > 0 || at.line == first
             ? PanePosition{at.line, at.column - 1}
             : PanePosition{at.line - 1, columnCount(store_, at.line - 1)}},
        {QKeySequence::MoveToNextLine,
         QKeySequence::SelectNextLine,
         {std::min(at.line + 1, last), at.column}},
        {QKeySequence::MoveToPreviousLine,
         QKeySequence::SelectPreviousLine,
         {at.line > first ? at.line - 1 : first, at.column}},
        {QKeySequence::MoveToNextPage,
         QKeySequence::SelectNextPage,
         {std::min(at.line + rows, last), at.column}},
        {QKeySequence::MoveToPreviousPage,
         QKeySequence::SelectPreviousPage,
         {at.line > first + rows ? at.line - rows : first, at.column}},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, {at.line, 0}},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, {at.line, length}},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, {first, 0}},
        {QKeySequence::MoveToEndOfDocument,
         QKeySequence::SelectEndOfDocument,
         {last, columnCount(store_, last)}},
    };
    for (const Move& move : moves) {
        if (event->matches(move.move))
            return moveCursor(move.to, false);
        if (event->matches(move.select))
            return moveCursor(move.to, true);
    }
    QAbstractScrollArea::keyPressEvent(event);
}

QMenu* LogPane::CreateContextMenu() {
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(tr("&Copy"), this, &LogPane::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(HasSelection());
    QAction* all = menu->addAction(tr("Select All"), this, &LogPane::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!store_.Empty());
    menu->addSeparator();
    menu->addAction(tr("Save As…"), this, &LogPane::saveAs);
    QAction* log = menu->addAction(tr("Log to File…"), this, &LogPane::logToFile);
    log->setCheckable(true);
    log->setChecked(IsLogging());
    bool separated = false;
    for (QAction* action : menuActions_) {
        if (!action)
            continue;
        if (!separated)
            menu->addSeparator();
        separated = true;
        menu->addAction(action);
    }
    return menu;
}

void LogPane::AddMenuAction(QAction* action) {
    menuActions_.append(action);
}

void LogPane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LogPane::saveAs() {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save As"), objectName() + QStringLiteral(".txt"),
                                     tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveTo(path, error))
        emit ErrorRaised(error);
}

void LogPane::logToFile() {
    if (IsLogging())
        return StopLog();
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Log to File"), objectName() + QStringLiteral(".log"),
        tr("Log files (*.log);;All files (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    QString error;
    if (!StartLog(path, error))
        emit ErrorRaised(WordLogFailures({{path, error}}, true).constFirst());
}

bool LogPane::SaveTo(const QString& path, QString& error) const {
    // The copy is written beside the target and renamed over it: only a regular file may be
    // replaced that way.
    if (const std::optional<QString> refused = NotARegularFile(path)) {
        error = tr("Cannot save %1: %2").arg(path, *refused);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = tr("Cannot save %1: %2").arg(path, file.errorString());
        return false;
    }
    constexpr std::size_t kChunk = 1 << 20;
    std::string chunk;
    chunk.reserve(kChunk + 4096);
    for (std::uint64_t i = 0; i < store_.Count(); ++i) {
        store_.AppendUtf8To(i, chunk);
        chunk += '\n';
        if (chunk.size() >= kChunk || i + 1 == store_.Count()) {
            file.write(chunk.data(), static_cast<qint64>(chunk.size()));
            chunk.clear();
        }
    }
    if (!file.commit()) {
        error = tr("Cannot save %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool LogPane::StartLog(const QString& path, QString& reason) {
    StopLog();
    auto log = std::make_unique<PaneLog>(path);
    if (!log->Open(reason))
        return false;
    connect(log.get(), &PaneLog::Failed, this,
            [this, path](const QString& why) { emit LogFailed(path, why); });
    log_ = std::move(log);
    return true;
}

void LogPane::StopLog() {
    log_.reset();
}

bool LogPane::IsLogging() const {
    return log_ && log_->IsOpen();
}

std::uint64_t LogPane::CharacterCount() const {
    return store_.Empty() ? 0 : store_.Utf16Total() + store_.Count() - 1;
}

bool LogPane::hintValid() const {
    return hint_.first == store_.FirstNumber() && hint_.line >= store_.FirstNumber() &&
           hint_.line < store_.EndNumber();
}

std::uint64_t LogPane::lineStart(std::uint64_t number) const {
    const std::uint64_t first = store_.FirstNumber();
    const std::uint64_t last = store_.EndNumber() - 1;
    auto distance = [number](std::uint64_t line) {
        return line > number ? line - number : number - line;
    };
    // Walk from the nearest line whose start is known: the first, the last or the last asked.
    OffsetHint known{first, 0, first};
    if (hintValid() && distance(hint_.line) < distance(known.line))
        known = hint_;
    if (distance(last) < distance(known.line))
        known = {last, CharacterCount() - store_.Utf16Length(last - first), first};
    while (known.line < number) {
        known.offset += store_.Utf16Length(known.line - first) + 1;
        ++known.line;
    }
    while (known.line > number) {
        --known.line;
        known.offset -= store_.Utf16Length(known.line - first) + 1;
    }
    hint_ = known;
    return known.offset;
}

std::uint64_t LogPane::OffsetOf(PanePosition position) const {
    position = clamped(position);
    if (store_.Empty())
        return 0;
    return lineStart(position.line) + static_cast<std::uint64_t>(position.column);
}

PanePosition LogPane::PositionAt(std::uint64_t offset) const {
    if (store_.Empty())
        return {store_.FirstNumber(), 0};
    offset = std::min(offset, CharacterCount());
    const std::uint64_t first = store_.FirstNumber();
    // Screen readers ask near their last question: walk from there.
    std::uint64_t number = hintValid() ? hint_.line : first;
    std::uint64_t start = lineStart(number);
    while (start > offset) {
        --number;
        start -= store_.Utf16Length(number - first) + 1;
    }
    for (;;) {
        const std::uint64_t length = store_.Utf16Length(number - first);
        if (offset <= start + length || number + 1 == store_.EndNumber())
            break;
        start += length + 1;
        ++number;
    }
    hint_ = {number, start, first};
    return {number, static_cast<qsizetype>(offset - start)};
}

QString PaneLineFromBytes(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && bytes.back() == '\r')
        bytes = bytes.first(bytes.size() - 1);
    const auto c1 = std::count_if(bytes.begin(), bytes.end(), isC1Control);
    QString line(static_cast<qsizetype>(bytes.size()) + 3 * c1, Qt::Uninitialized);
    QChar* out = line.data();
    for (std::uint8_t byte : bytes) {
        if (byte < 0x20) {
            *out++ = QChar(kFirstControlPicture + byte);
        } else if (byte == 0x7F) {
            *out++ = QChar(kDeletePicture);
        } else if (isC1Control(byte)) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            for (char c : {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]})
                *out++ = QLatin1Char(c);
        } else {
            *out++ = QChar(byte);
        }
    }
    return line;
}

} // namespace kelvora
