/*
 * Shows the received TMC messages in a grid, one per row, and lets the user load the event list
 * and location table that put them into words. Showing the window or refreshing it reads the main
 * window's table into the cells and into shown_, from which tooltips and the details dialog are
 * then made. Loading a list replaces events_ or locations_, rewrites the tooltips and passes the
 * new wording to the main window. Rows and columns are counted as in a grid with fixed cells,
 * where 0 is the header and messages start at 1, while QTableWidget counts its cells from 0.
 */
#include "data_window.h"

#include "error_display.h"
#include "main_window.h"
#include "message_details.h"
#include "message_text.h"
#include "plain_text.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QTableWidget>

namespace kelvora {

namespace {

// Both keys are read at startup and when a chooser opens, and written only after the user picks a
// list that loads. Renaming one loses the user's earlier choice.
constexpr const char* kEventListKey = "TmcWording/EventList";
constexpr const char* kLocationTableKey = "TmcWording/LocationTable";

constexpr int kCellWidth = 64;
constexpr int kCellHeight = 24;

// encodeName gives the bytes the system uses for file names, so that a path with letters beyond
// ASCII reaches the file system unchanged.
std::filesystem::path LocalPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The error, if there is one, comes before the warnings. An empty result means that there is
// nothing to report, and reportLoad relies on that.
QStringList NotesLines(const LoadNotes& notes) {
    QStringList lines;
    if (!notes.error.empty()) {
        lines << QString::fromStdString(notes.error);
    }
    for (const std::string& warning : notes.warnings) {
        lines << QString::fromStdString(warning);
    }
    return lines;
}

QPushButton* makeButton(QWidget* parent, const char* name, int left, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, 464, 75, 25);
    // A push button in a dialog is auto-default unless told otherwise, and Enter pressed elsewhere
    // in the window could then click it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The main window is both the Qt parent and the source of the messages, so it must outlive this
// window. The child widgets are parented to this window, and Qt deletes them with it.
TForm2::TForm2(TForm1& mainWindow)
    : QDialog(&mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("TMC Data"));
    setFixedSize(577, 505);
    setFont(WindowFont());
    setModal(true);

    Button1 = makeButton(this, "Button1", 488, "Close");

    // Row 0 and column 0 are the grid's fixed cells: they are its header row and header
    // column, so that they stay in view while the 199 message rows scroll.
    StringGrid1 = new QTableWidget(kRows - 1, kColumns - 1, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(16, 16, 545, 433);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control, as in the window's keyboard order; arrows move in it.
    StringGrid1->setTabKeyNavigation(false);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setShowGrid(true);
    StringGrid1->setCornerButtonEnabled(false);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (QHeaderView* header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
    }
    StringGrid1->horizontalHeader()->setDefaultSectionSize(kCellWidth);
    StringGrid1->horizontalHeader()->setFixedHeight(kCellHeight);
    StringGrid1->verticalHeader()->setDefaultSectionSize(kCellHeight);
    StringGrid1->verticalHeader()->setFixedWidth(kCellWidth);
    StringGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QStringList blank;
    for (int row = 1; row < kRows; ++row)
        blank << QString();
    // Setting the labels, even blank ones, creates the header items. Cell and setCell use these
    // items without a null check, so this must come before the first call of either.
    StringGrid1->setVerticalHeaderLabels(blank);
    StringGrid1->setHorizontalHeaderLabels(QStringList(kColumns - 1, QString()));

    Button2 = makeButton(this, "Button2", 16, "Refresh");
    Button3 = makeButton(this, "Button3", 104, "dodever.ira");
    QWidget::setTabOrder(Button1, StringGrid1);
    QWidget::setTabOrder(StringGrid1, Button2);
    QWidget::setTabOrder(Button2, Button3);
    // In the free space between the grid's buttons.
    DecodedButton = makeButton(this, "DecodedButton", 232, "Decoded Messages…");
    // Replaces the 75 pixel width from makeButton, which is too narrow for this caption. The
    // button now ends at 352, well before the Close button at 488.
    DecodedButton->setGeometry(232, 464, 120, 25);
    DecodedButton->setToolTip(QStringLiteral("The TMC messages decoded as ISO 14819-1 means them"));
    QWidget::setTabOrder(Button3, DecodedButton);
    connect(DecodedButton, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { DecodedMessagesClick(); }); });

    connect(Button1, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { RunHandler(this, [this] { Button3Click(); }); });

    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { showGridMenu(position); });
    // Qt's row 0 is message row 1, hence the added one here and in the row header's handler below.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        RunHandler(this, [this, row] { StringGrid1DblClick(row + 1); });
    });
    connect(StringGrid1->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int row) { RunHandler(this, [this, row] { StringGrid1DblClick(row + 1); }); });
    // The filter sees the grid's key presses before the grid does, which lets it take Enter and
    // Space for the details.
    StringGrid1->installEventFilter(this);
}

// Reads a cell by grid coordinates: Cell(1, 1) is the table's item (0, 0), and row 0 or column 0
// is read from the headers. A cell that has no item yet reads as empty text. The column must be
// below kColumns and the row below kRows, as a header item outside the table would be null.
QString TForm2::Cell(int col, int row) const {
    if (row == 0 && col == 0)
        return {};
    if (row == 0)
        return StringGrid1->horizontalHeaderItem(col - 1)->text();
    if (col == 0)
        return StringGrid1->verticalHeaderItem(row - 1)->text();
    const QTableWidgetItem* item = StringGrid1->item(row - 1, col - 1);
    return item ? item->text() : QString();
}

// Creates the cell's item on first use and afterwards only changes its text, so a tooltip already
// set on it stays. The column must be at least 1, since unlike Cell this does not handle the fixed
// column.
void TForm2::setCell(int col, int row, const std::string& text) {
    QString value = QString::fromStdString(text);
    if (row == 0) {
        StringGrid1->horizontalHeaderItem(col - 1)->setText(value);
        return;
    }
    QTableWidgetItem* item = StringGrid1->item(row - 1, col - 1);
    if (!item) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(row - 1, col - 1, item);
    }
    item->setText(value);
}

void TForm2::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, as when a minimized window is restored.
    // They neither move the window nor reload the rows.
    if (!event->spontaneous()) {
        // Centred over the main window the first time, where it was left afterwards.
        if (!shownBefore_) {
            QRect frame = geometry();
            frame.moveCenter(mainWindow_.geometry().center());
            // Keeps the title bar reachable when the main window is near the top left corner: with
            // its centre at x = 200, the left edge would be 200 - 288 = -88 and becomes 0.
            move(std::max(frame.left(), 0), std::max(frame.top(), 0));
            shownBefore_ = true;
        }
        RunHandler(this, [this] { FormShow(); });
    }
    QDialog::showEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // The window has no close box: only its "Close" button closes it, not the Escape key.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

// The keys that open a row's details, as a double-click does. The grid's own activated()
// signal is not used: styles that activate on a single click would open them on every click.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            // With no current cell currentRow is -1, which gives row 0, and StringGrid1DblClick
            // ignores that.
            const int row = StringGrid1->currentRow() + 1;
            RunHandler(this, [this, row] { StringGrid1DblClick(row); });
            // The key is used up here, so neither the grid nor the dialog acts on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Sets the headings again at each showing, then loads the rows. Column 4 gets neither a heading
// nor text.
void TForm2::FormShow() {
    setCell(1, 0, "Location");
    setCell(2, 0, "Direction");
    setCell(3, 0, "Extent");
    setCell(5, 0, "Event 1");
    setCell(6, 0, "Event 2");
    setCell(7, 0, "Length");
    fillMessageRows();
}

// Writes over the rows that the table has now and leaves those beyond its count as they were.
// Without a table nothing changes at all. GetCount must stay below the grid's kRows, because each
// row also indexes shown_.
void TForm2::fillMessageRows() {
    const KelvoraDataFunctions* table = mainWindow_.GetTmcData();
    if (!table)
        return;
    for (int r = 1; r <= table->GetCount(); ++r) {
        setCell(1, r, table->LocationText(r));
        setCell(2, r, table->DirectionText(r));
        setCell(3, r, table->ExtentText(r));
        setCell(5, r, table->EventText(r));
        setCell(6, r, table->Event2Text(r));
        setCell(7, r, table->LengthText(r));
        // Must come before setRowToolTips, which builds its sentence from shown_ and not from the
        // cells.
        shown_[static_cast<std::size_t>(r)] = table->Message(r);
        setRowToolTips(r);
    }
    // The count does not shrink, to match the rows left in the grid: after 12 messages and then 5,
    // rows 6 to 12 still show the earlier ones, and their details can still be opened.
    shownCount_ = std::max(shownCount_, table->GetCount());
}

// Puts one sentence on the whole row, its header included, worded with the lists loaded at this
// moment. A null pointer stands for a list that is not loaded.
void TForm2::setRowToolTips(int row) {
    const QString sentence = PlainToolTip(QString::fromStdString(
        MessageSentence(shown_[static_cast<std::size_t>(row)],
                        {events_ ? &*events_ : nullptr, locations_ ? &*locations_ : nullptr})));
    StringGrid1->verticalHeaderItem(row - 1)->setToolTip(sentence);
    for (int col = 1; col < kColumns; ++col) {
        QTableWidgetItem* item = StringGrid1->item(row - 1, col - 1);
        // A tooltip needs an item to hold it, so cells without text, such as those in column 4,
        // get an empty one.
        if (!item) {
            item = new QTableWidgetItem;
            StringGrid1->setItem(row - 1, col - 1, item);
        }
        item->setToolTip(sentence);
    }
}

// Called after a new list is loaded, since the sentences are stored as finished text and would
// otherwise keep the old wording.
void TForm2::updateToolTips() {
    for (int r = 1; r <= shownCount_; ++r) {
        setRowToolTips(r);
    }
}

void TForm2::StringGrid1DblClick(int row) {
    // Rejects rows without a message, for which shown_ holds nothing to show. It also catches row
    // 0, which comes from a double-click on the row header below its last section, where Qt
    // reports -1.
    if (row < 1 || row > shownCount_) {
        return;
    }
    MessageDetails details(this, row, shown_[static_cast<std::size_t>(row)],
                           {events_ ? &*events_ : nullptr, locations_ ? &*locations_ : nullptr});
    details.exec();
}

void TForm2::showGridMenu(const QPoint& position) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("GridMenu"));
    QAction* eventList = menu.addAction(QStringLiteral("Load Event List…"));
    eventList->setObjectName(QStringLiteral("LoadEventList"));
    QAction* locationTable = menu.addAction(QStringLiteral("Load Location Table…"));
    locationTable->setObjectName(QStringLiteral("LoadLocationTable"));
    connect(eventList, &QAction::triggered, this,
            [this] { RunHandler(this, [this] { LoadEventListClick(); }); });
    connect(locationTable, &QAction::triggered, this,
            [this] { RunHandler(this, [this] { LoadLocationTableClick(); }); });
    // What is loaded now, for information.
    menu.addSeparator();
    const QString events = events_ ? QStringLiteral("Event list: %1 (%2 events)")
                                         .arg(QFileInfo(eventListPath_).fileName())
                                         .arg(events_->Size())
                                   : QStringLiteral("No event list loaded");
    const QString locations = locations_
                                  ? QStringLiteral("Location table: %1, table %2 (%3 locations)")
                                        .arg(QFileInfo(locationTablePath_).fileName())
                                        .arg(locations_->TableNumber())
                                        .arg(locations_->Size())
                                  : QStringLiteral("No location table loaded");
    for (const QString& text : {events, locations}) {
        menu.addAction(PlainMenuText(text))->setEnabled(false);
    }
    // A scroll area reports the menu position relative to its viewport, so mapping it from the
    // grid itself would shift the menu by the size of the headers. exec returns once the menu has
    // closed, which is why the menu can live on the stack.
    menu.exec(StringGrid1->viewport()->mapToGlobal(position));
}

// Replaces the event list only if the new one loads; after a failure the old list, its path and
// the tooltips stay as they are. The settings are not touched, so that a list from the command
// line lasts for this run only. The new list must be in events_ before the last two calls, which
// both read it.
LoadNotes TForm2::LoadEventList(const QString& file) {
    LoadNotes notes;
    if (auto list = EventList::Load(LocalPath(file), notes)) {
        events_ = std::move(list);
        eventListPath_ = file;
        updateToolTips();
        mainWindow_.SetTmcWording(wording());
    }
    return notes;
}

LoadNotes TForm2::LoadLocationTable(const QString& directory) {
    LoadNotes notes;
    if (auto table = LocationTable::Load(LocalPath(directory), notes)) {
        locations_ = std::move(table);
        locationTablePath_ = directory;
        updateToolTips();
        mainWindow_.SetTmcWording(wording());
    }
    return notes;
}

// For each list a path given by the caller wins over the stored one, and an empty path on both
// sides means that the list is skipped. The result holds the errors and warnings of both loads,
// event list first, for the caller to show.
QStringList TForm2::LoadStartupWording(const QString& eventList, const QString& locationTable) {
    const QSettings settings;
    const QString events =
        eventList.isEmpty() ? settings.value(kEventListKey).toString() : eventList;
    const QString locations =
        locationTable.isEmpty() ? settings.value(kLocationTableKey).toString() : locationTable;
    QStringList lines;
    if (!events.isEmpty()) {
        lines << NotesLines(LoadEventList(events));
    }
    if (!locations.isEmpty()) {
        lines << NotesLines(LoadLocationTable(locations));
    }
    return lines;
}

void TForm2::LoadEventListClick() {
    QSettings settings;
    QFileDialog dialog(this, QStringLiteral("Load Event List"),
                       QFileInfo(settings.value(kEventListKey).toString()).path(),
                       QStringLiteral("Event lists (*.txt *.csv *.dat *.TXT *.CSV *.DAT);;"
                                      "All files (*)"));
    dialog.setObjectName(QStringLiteral("EventListChooser"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString file = dialog.selectedFiles().constFirst();
    const LoadNotes notes = LoadEventList(file);
    // Warnings do not count as failure: the list is in use, so its path is stored for the next
    // run. A list that failed leaves the stored path alone.
    if (notes.error.empty()) {
        settings.setValue(kEventListKey, file);
    }
    reportLoad(QStringLiteral("Load Event List"), notes);
}

void TForm2::LoadLocationTableClick() {
    QSettings settings;
    QFileDialog dialog(this, QStringLiteral("Load Location Table"),
                       settings.value(kLocationTableKey).toString());
    dialog.setObjectName(QStringLiteral("LocationTableChooser"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    // Files are hidden because a location table is loaded from a whole directory.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString directory = dialog.selectedFiles().constFirst();
    const LoadNotes notes = LoadLocationTable(directory);
    if (notes.error.empty()) {
        settings.setValue(kLocationTableKey, directory);
    }
    reportLoad(QStringLiteral("Load Location Table"), notes);
}

// Nothing to say when a list loaded cleanly: the tooltips show it at once.
void TForm2::reportLoad(const QString& title, const LoadNotes& notes) {
    const QStringList lines = NotesLines(notes);
    if (lines.isEmpty()) {
        return;
    }
    // An error means that nothing was loaded and gets the warning icon; warnings alone come with a
    // list that is in use and are shown as information.
    QMessageBox box(notes.error.empty() ? QMessageBox::Information : QMessageBox::Warning, title,
                    lines.join('\n'), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("LoadReport"));
    // The notes may contain markup characters, which Qt could otherwise take for rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Hands out pointers to what events_ and locations_ hold, null where nothing is loaded. They are
// good only while this window exists and the lists are not replaced, so each load must pass a new
// wording to the main window.
TmcWording TForm2::wording() const {
    return {events_ ? &*events_ : nullptr, locations_ ? &*locations_ : nullptr};
}

void TForm2::DecodedMessagesClick() {
    // This window is modal and blocks input to the others while it is open, so it has to close
    // before the messages window is shown.
    close();
    mainWindow_.ShowTmcMessagesWindow();
}

void TForm2::Button1Click() {
    close();
}

void TForm2::Button2Click() {
    // Only the message rows are read again; the headings stay from FormShow.
    fillMessageRows();
}

void TForm2::Button3Click() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("dodever.ira"),
                    QStringLiteral("Coming soon..."), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ComingSoon"));
    box.exec();
}

} // namespace kelvora
