/*
 * Shows the decoded traffic messages in one table and those replaced, cancelled or expired in a
 * second, with a text filter over both, a summary line and copying as plain text. While the window
 * is shown, a timer calls Refresh, which rebuilds the rows only when the decoding's generation has
 * changed but renews the ages each time. The row vectors run parallel to the tables: table row n
 * shows element n, and ages and copied text are looked up by that index. Filtering therefore only
 * hides rows and never removes or reorders them. The copy button, the shortcut and the context
 * menu all end in Copy, which chooses its table by keyboard focus.
 */
#include "tmc_messages_window.h"

#include "error_display.h"
#include "plain_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

namespace kelvora {
namespace {

// Fits a 1024x600 screen with the window's frame and a panel around it.
constexpr QSize kInitialSize{960, 520};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The captions fix the number of columns. The widths may be one fewer, because the last column
// stretches over what is left: the message table has ten captions and nine widths, the outcome
// table four and three.
QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& captions,
                        const std::vector<int>& widths) {
    auto* table = new QTableWidget(0, static_cast<int>(captions.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(captions);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the table instead of stepping through its cells, so the tab order set in the
    // constructor can be walked by keyboard.
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    for (std::size_t column = 0; column < widths.size(); ++column)
        table->setColumnWidth(static_cast<int>(column), widths[column]);
    return table;
}

// Sets the cell's text, with the whole text as its tooltip for a cell too narrow to show it.
void setCell(QTableWidget* table, int row, int column, const QString& text) {
    QTableWidgetItem* item = table->item(row, column);
    // A cell has no item until its first text; the table then owns the item, and later refreshes
    // reuse it.
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setText(text);
    item->setToolTip(PlainToolTip(text));
}

// Joins the cells with spaces, so a filter can match across neighbouring columns. A cell that has
// no item yet adds nothing, as with the age of a new row before showAges has run.
QString RowText(const QTableWidget* table, int row) {
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        if (const QTableWidgetItem* item = table->item(row, column))
            cells << item->text();
    return cells.join(QLatin1Char(' '));
}

} // namespace

// Builds the widgets and connections only; the tables stay without rows until a refresh, and the
// timer is set up here but started by showEvent.
TmcMessagesWindow::TmcMessagesWindow(const TmcDecoding& decoding, const WindowClock& clock,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), decoding_(decoding), clock_(clock) {
    setObjectName(QStringLiteral("TmcMessagesWindow"));
    setWindowTitle(tr("Decoded TMC Messages"));

    auto* filterLabel = new QLabel(tr("&Filter:"), this);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("TmcFilter"));
    filter_->setClearButtonEnabled(true);
    filter_->setPlaceholderText(tr("road, place, event, label…"));
    filter_->setAccessibleName(tr("Filter"));
    filterLabel->setBuddy(filter_);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("TmcSummary"));
    // Keeps the label from reading any part of the summary as markup.
    summary_->setTextFormat(Qt::PlainText);

    messages_ = makeTable(this, "TmcMessageTable",
                          {tr("Road and location"), tr("Events"), tr("Optional content"),
                           tr("Update class"), tr("Urgency"), tr("Directionality"), tr("Duration"),
                           tr("Persistence"), tr("Groups"), tr("Age")},
                          {260, 220, 260, 140, 70, 100, 110, 110, 150});
    messages_->setAccessibleName(tr("Current TMC messages"));
    auto* outcomesLabel = new QLabel(tr("&Replaced, cancelled and expired (newest first):"), this);
    outcomes_ = makeTable(this, "TmcOutcomeTable",
                          {tr("Age"), tr("Message"), tr("What happened"), tr("By")}, {70, 420, 90});
    outcomes_->setAccessibleName(tr("Replaced, cancelled and expired TMC messages"));
    outcomesLabel->setBuddy(outcomes_);

    auto* copy = new QPushButton(tr("&Copy"), this);
    copy->setObjectName(QStringLiteral("TmcCopyButton"));
    copy->setAutoDefault(false);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("TmcCloseButton"));
    close->setAutoDefault(false);

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(outcomesLabel);
    lowerLayout->addWidget(outcomes_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(messages_);
    splitter->addWidget(lower);
    // Extra height is shared three to one in favour of the current messages.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(filterLabel);
    top->addWidget(filter_, 1);
    top->addWidget(summary_, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(kInitialSize);

    auto* copyAction = new QAction(tr("Copy"), this);
    copyAction->setObjectName(QStringLiteral("TmcCopyAction"));
    copyAction->setShortcut(QKeySequence::Copy);
    // The shortcut works wherever the focus is in this window, unless the focused widget claims
    // the key first, as a line edit does for its own text.
    copyAction->setShortcutContext(Qt::WindowShortcut);
    addAction(copyAction);
    connect(copyAction, &QAction::triggered, this,
            [this] { RunHandler(this, [this] { Copy(); }); });
    connect(copy, &QPushButton::clicked, this, [this] { RunHandler(this, [this] { Copy(); }); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(filter_, &QLineEdit::textChanged, this,
            [this] { RunHandler(this, [this] { applyFilter(); }); });
    for (QTableWidget* table : {messages_, outcomes_}) {
        connect(table, &QWidget::customContextMenuRequested, this,
                [this, table](const QPoint& at) { showMenu(table, at); });
        table->installEventFilter(this);
    }
    setTabOrder(filter_, messages_);
    setTabOrder(messages_, outcomes_);
    setTabOrder(outcomes_, copy);
    setTabOrder(copy, close);

    timer_.setInterval(kRefreshIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { RunHandler(this, [this] { Refresh(); }); });
}

// Refreshes at once, so that the window does not come up with old rows and ages and keep them for
// a whole timer interval.
void TmcMessagesWindow::showEvent(QShowEvent* event) {
    RunHandler(this, [this] { Refresh(); });
    timer_.start();
    QWidget::showEvent(event);
}

void TmcMessagesWindow::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

// Takes the copy key from both tables, whose built-in handling would copy just the current cell.
// Accepting the ShortcutOverride makes Qt deliver the key as a normal key press instead of
// triggering the window's shortcut; the KeyPress that follows does the copying, so one press
// copies once.
bool TmcMessagesWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool table = watched == messages_ || watched == outcomes_;
    // The type is tested before the cast, since only these key events may be treated as a
    // QKeyEvent.
    if (table && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        if (event->type() == QEvent::KeyPress)
            RunHandler(this, [this] { Copy(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The rows must be built before the ages are shown, because showAges looks up the time for each
// table row in the row vectors.
void TmcMessagesWindow::Refresh(TmcDecoding::TimePoint now) {
    if (shownGeneration_ != decoding_.Generation()) {
        shownGeneration_ = decoding_.Generation();
        buildRows();
    }
    showAges(now);
}

// Refills both vectors and both tables together, which keeps their indexes equal. Sorting the
// tables themselves would break that match, and ages and copied lines would then belong to other
// messages.
void TmcMessagesWindow::buildRows() {
    messageRows_ = TmcMessageRows(decoding_.Decoder(), decoding_.Wording());
    outcomeRows_ = TmcOutcomeRows(decoding_.Decoder(), decoding_.Wording());
    messages_->setRowCount(static_cast<int>(messageRows_.size()));
    for (int row = 0; row < messages_->rowCount(); ++row) {
        const TmcMessageRow& message = messageRows_[static_cast<std::size_t>(row)];
        // The texts stand in the order of the captions, with the age left to showAges. A column
        // added before the age needs its entry here as well: a missing one would be a null pointer
        // that the loop below dereferences.
        const std::array<const std::string*, AgeColumn> cells = {
            &message.locationWords, &message.events,      &message.details,
            &message.updateClass,   &message.urgency,     &message.directionality,
            &message.duration,      &message.persistence, &message.groups};
        for (int column = 0; column < AgeColumn; ++column)
            setCell(messages_, row, column, Text(*cells[static_cast<std::size_t>(column)]));
        // An incomplete message says so in its groups, and stands out in italics as well.
        QFont font = messages_->font();
        // Set in both directions, because a reused cell may still be italic from an incomplete
        // message that stood in this row before.
        font.setItalic(!message.complete);
        for (int column = 0; column < AgeColumn; ++column)
            messages_->item(row, column)->setFont(font);
    }
    outcomes_->setRowCount(static_cast<int>(outcomeRows_.size()));
    for (int row = 0; row < outcomes_->rowCount(); ++row) {
        const TmcOutcomeRow& outcome = outcomeRows_[static_cast<std::size_t>(row)];
        setCell(outcomes_, row, OldColumn, Text(outcome.old));
        setCell(outcomes_, row, OutcomeColumn, Text(outcome.outcome));
        setCell(outcomes_, row, ByColumn, Text(outcome.by));
    }
    // Runs after the cells are filled, since it matches against their text; a reused row would
    // otherwise keep the hidden state of its former content.
    applyFilter();
    showSummary();
}

// A message's age counts from when it was last received, an outcome's from when it happened.
void TmcMessagesWindow::showAges(TmcDecoding::TimePoint now) {
    for (int row = 0; row < messages_->rowCount(); ++row)
        setCell(messages_, row, AgeColumn,
                Text(AgeWords(now - messageRows_[static_cast<std::size_t>(row)].lastReceived)));
    for (int row = 0; row < outcomes_->rowCount(); ++row)
        setCell(outcomes_, row, OutcomeAgeColumn,
                Text(AgeWords(now - outcomeRows_[static_cast<std::size_t>(row)].at)));
}

// Surrounding blanks and case are ignored: " a8 " finds a row containing "A8". A filter that is
// empty after trimming shows every row again.
void TmcMessagesWindow::applyFilter() {
    const QString wanted = filter_->text().trimmed();
    for (QTableWidget* table : {messages_, outcomes_})
        for (int row = 0; row < table->rowCount(); ++row)
            table->setRowHidden(row,
                                !wanted.isEmpty() &&
                                    !RowText(table, row).contains(wanted, Qt::CaseInsensitive));
}

// Counts all messages, whether or not the filter hides them, for example "12 messages, 2
// incomplete; 340 groups 8A, 5 lost". It is called from buildRows, so the figures are renewed only
// when the generation changes.
void TmcMessagesWindow::showSummary() {
    const alertc::TmcCounts& counts = decoding_.Decoder().Counts();
    const auto incomplete = std::count_if(messageRows_.begin(), messageRows_.end(),
                                          [](const TmcMessageRow& row) { return !row.complete; });
    QString text = tr("%1 messages, %2 incomplete; %3 groups 8A, %4 lost")
                       .arg(messageRows_.size())
                       .arg(incomplete)
                       .arg(counts.groups)
                       .arg(counts.lostGroups);
    if (decoding_.Decoder().Encrypted())
        text += tr("; encrypted service");
    if (!decoding_.Wording().events)
        text += tr("; no event list loaded");
    if (!decoding_.Wording().locations)
        text += tr("; no location table loaded");
    summary_->setText(text);
}

// The message table is the fallback when the focus is in neither table, for instance in the
// filter.
QTableWidget* TmcMessagesWindow::copiedTable() const {
    return outcomes_->hasFocus() ? outcomes_ : messages_;
}

// Copies the selected rows that are visible, or all visible rows if there are none. With rows 2
// and 5 selected and 5 hidden by the filter, only row 2 is copied; with both hidden, every visible
// row is.
QString TmcMessagesWindow::CopyText(TmcDecoding::TimePoint now) const {
    QTableWidget* table = copiedTable();
    std::vector<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows())
        if (!table->isRowHidden(index.row()))
            rows.push_back(index.row());
    if (rows.empty())
        for (int row = 0; row < table->rowCount(); ++row)
            if (!table->isRowHidden(row))
                rows.push_back(row);
    // The selection model does not promise table order, so the rows are sorted to give lines in
    // the order seen on screen.
    std::ranges::sort(rows);
    QStringList lines;
    for (const int row : rows) {
        const auto index = static_cast<std::size_t>(row);
        // Written from the row data for the given time rather than from the cells, whose ages date
        // from the last refresh.
        lines << Text(table == messages_ ? TmcMessageRowText(messageRows_[index], now)
                                         : TmcOutcomeRowText(outcomeRows_[index], now));
    }
    return lines.join(QLatin1Char('\n'));
}

void TmcMessagesWindow::Copy() const {
    QApplication::clipboard()->setText(CopyText(clock_.Now()));
}

void TmcMessagesWindow::showMenu(QTableWidget* table, const QPoint& at) {
    RunHandler(this, [&] {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("TmcMessagesMenu"));
        QAction* copy = menu.addAction(tr("Copy"));
        copy->setShortcut(QKeySequence::Copy);
        connect(copy, &QAction::triggered, this, [this, table] {
            // Copy picks its table by focus, so the table whose menu was opened must have the
            // focus first.
            table->setFocus();
            RunHandler(this, [this] { Copy(); });
        });
        if (!menuActions_.isEmpty()) {
            menu.addSeparator();
            // The menu does not take ownership of these actions, so they outlive it and can be
            // added again the next time.
            menu.addActions(menuActions_);
        }
        // The position of a context menu request on a table is relative to its viewport, not to
        // the whole widget with its header.
        menu.exec(table->viewport()->mapToGlobal(at));
    });
}

} // namespace kelvora
