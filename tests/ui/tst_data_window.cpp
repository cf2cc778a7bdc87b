// The TMC data window, shown modally through "Show TMC", with TMC groups fed to the main
// window through a pseudo-terminal as receiver frames.

#include "window_fixture.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <array>
#include <functional>
#include <vector>

using kelvora::TForm2;
using kelvora::test::answerNext;
using kelvora::test::answerNextMessageBox;
using kelvora::test::ExpectDialog;
using kelvora::test::WindowFixture;

namespace {

constexpr int kHeaderLines = 40; // help text of TmcMemo

// A single-group TMC message (RDS group 8A) as the data window shows it.
struct Message {
    quint16 location;
    int direction; // 0 or 1
    int extent;    // 0..7
    int event;     // 0..2047

    [[nodiscard]] quint16 blockC() const { return quint16(direction << 14 | extent << 11 | event); }
    // The texts of grid columns 1 to 7 for a message that no later group has changed.
    [[nodiscard]] QStringList row() const {
        return {QString::number(location),
                direction ? "-" : "+",
                QString::number(extent),
                QString(),
                QString::number(event),
                "0",
                "0"};
    }
};

// One receiver frame: 3F, PI code D3 91, blocks B, C and D, 3F.
QByteArray frame(quint16 b, quint16 c, quint16 d) {
    QByteArray bytes("\x3F\xD3\x91", 3);
    for (quint16 word : {b, c, d}) {
        bytes.append(char(word >> 8));
        bytes.append(char(word & 0xFF));
    }
    if (bytes.indexOf('\x3F', 1) != -1)
        qFatal("a frame's content must hold no 3F");
    bytes.append('\x3F');
    return bytes;
}

QByteArray singleGroup(const Message& message) {
    return frame(0x8008, message.blockC(), message.location);
}

// A subsequent group of a multi-group message with label 2: length of route affected.
QByteArray lengthGroup(int length) {
    return frame(0x8000, quint16(0x0200 | length << 3), 0x0000);
}

QStringList gridRow(const TForm2& window, int row) {
    QStringList cells;
    for (int col = 1; col < TForm2::kColumns; ++col)
        cells << window.Cell(col, row);
    return cells;
}

// Every grid cell, column by column, for comparing whole grids.
QStringList wholeGrid(const TForm2& window) {
    QStringList cells;
    for (int col = 0; col < TForm2::kColumns; ++col) {
        for (int row = 0; row < TForm2::kRows; ++row)
            cells << window.Cell(col, row);
    }
    return cells;
}

const QStringList kHeaderRow{"Location", "Direction", "Extent", QString(),
                             "Event 1",  "Event 2",   "Length"};

// The cells outside the header row and the message rows 1..rows that hold text, as
// "col,row=text".
QStringList filledCellsBeyond(const TForm2& window, int rows) {
    QStringList filled;
    for (int col = 0; col < TForm2::kColumns; ++col) {
        for (int row = 0; row < TForm2::kRows; ++row) {
            bool inside = (row == 0 && col != 0) || (row >= 1 && row <= rows && col != 0);
            if (!inside && !window.Cell(col, row).isEmpty())
                filled << QStringLiteral("%1,%2=%3").arg(col).arg(row).arg(window.Cell(col, row));
        }
    }
    return filled;
}

// Feeds bytes to the open port and waits until TmcMemo shows that many more frames.
bool feed(WindowFixture& fixture, const QByteArray& bytes, int frames) {
    const auto lines = int(fixture.pane("TmcMemo").size());
    fixture.pty.write(bytes);
    return fixture.waitForLines("TmcMemo", lines + frames);
}

QPushButton* dataButton(const WindowFixture& fixture, const char* name) {
    auto* button = fixture.form2->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!button)
        qFatal("the data window has no %s", name);
    return button;
}

// Shows the data window through "Show TMC" and runs inside while it is open; then closes it
// with its "Close" button, also when a check inside has failed.
void whileShown(WindowFixture& fixture, const std::function<void()>& inside) {
    const ExpectDialog dataWindow(QStringLiteral("Form2"));
    bool ran = false;
    bool shown = false;
    QTimer::singleShot(0, fixture.form2, [&] {
        ran = true;
        shown = fixture.form2->isVisible();
        if (shown)
            inside();
        QTest::mouseClick(dataButton(fixture, "Button1"), Qt::LeftButton);
    });
    fixture.click("Button1");
    QVERIFY2(ran, "\"Show TMC\" ran no modal loop");
    QVERIFY2(shown, "\"Show TMC\" did not show the data window");
    QVERIFY(!fixture.form2->isVisible());
}

const QString kSample = QStringLiteral(KELVORA_SAMPLE_DIR);

QTableWidget* grid(const WindowFixture& fixture) {
    return fixture.form2->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
}

// The tooltips of a message row's cells in columns 1 to 7.
QStringList rowToolTips(const WindowFixture& fixture, int row) {
    QStringList tips;
    for (int col = 1; col < TForm2::kColumns; ++col) {
        const QTableWidgetItem* item = grid(fixture)->item(row - 1, col - 1);
        tips << (item ? item->toolTip() : QString());
    }
    return tips;
}

// Types the path into the chooser's file name field, as a user would, and accepts it through
// the chooser's own checks. Selecting it in the list instead depends on when the chooser's model
// has listed the directory, and a chooser whose line edit has the focus ignores selectFile().
void choosePath(QFileDialog& chooser, const QString& path) {
    auto* fileName = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY2(fileName, "the chooser has no file name field");
    fileName->setText(path);
    // QFileDialog::accept() is protected; the slot it overrides is not.
    QMetaObject::invokeMethod(&chooser, "accept");
    if (chooser.isVisible()) {
        chooser.reject();
        QFAIL(qPrintable("the chooser did not take " + path));
    }
}

// Chooses the entry of the grid's context menu, then the path in the file chooser it opens.
void chooseFromGridMenu(WindowFixture& fixture, const char* action, const QString& path,
                        QStringList& menuTexts) {
    const QString chooserName = QString::fromLatin1(action) == "LoadEventList"
                                    ? "EventListChooser"
                                    : "LocationTableChooser";
    auto chooser = answerNext<QFileDialog>(
        chooserName, [path](QFileDialog& dialog) { choosePath(dialog, path); });
    auto menu = answerNext<QMenu>("GridMenu", [&menuTexts, action](QMenu& popup) {
        for (const QAction* entry : popup.actions())
            menuTexts << entry->text();
        QAction* chosen = popup.findChild<QAction*>(QString::fromLatin1(action));
        popup.close();
        if (chosen)
            chosen->trigger();
    });
    emit grid(fixture)->customContextMenuRequested(QPoint(10, 10));
    QVERIFY(menu->seen);
    QVERIFY(chooser->seen);
}

// A tooltip's text as the user reads it: Qt renders it as rich text when it looks like it.
QString shownAsToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The sample location table copied to directory, with the name of Kreuz Leverkusen replaced.
bool copyLocationsRenaming(const QString& directory, const QByteArray& name) {
    if (!QDir().mkpath(directory))
        return false;
    const QFileInfoList files = QDir(kSample + "/locations").entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        QFile in(file.filePath());
        QFile out(directory + "/" + file.fileName());
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        QByteArray text = in.readAll();
        if (file.fileName() == "NAMES.DAT")
            text.replace("Kreuz Leverkusen", name);
        out.write(text);
    }
    return !files.isEmpty();
}

const Message kAtLeverkusen{12011, 1, 2, 101};
const QString kAtLeverkusenWords =
    "A 3 Köln → Düsseldorf, Köln-Dellbrück to Kreuz Leverkusen: stationary traffic (4 km)";
const QString kAtLeverkusenNumbers = "location 12011, direction -, extent 2: event 101 (4 km)";

} // namespace

class TestDataWindow : public QObject {
    Q_OBJECT

private slots:
    void windowProperties();
    void emptyTableShowsHeadersOnly();
    void refreshShowsWhatArrivedWhileOpen();
    void reopeningShowsCurrentTable();
    void fullTableFillsEveryRow();
    void dodeverIraChangesNothing();
    void tabMovesThroughTheControls();

    void initTestCase();
    void rowsReadInPlainWords_data();
    void rowsReadInPlainWords();
    void doubleClickShowsDetails();
    void keysOnARowShowDetailsInTheWindowsFont_data();
    void keysOnARowShowDetailsInTheWindowsFont();
    void contextMenuLoadsAndRemembersTheLists();
    void aListThatFailsKeepsTheOneBefore();
    void textsFromFilesStayPlainText();

private:
    QTemporaryDir settingsDir_;
};

void TestDataWindow::windowProperties() {
    WindowFixture fixture;
    const TForm2& window = *fixture.form2;

    QCOMPARE(window.objectName(), QStringLiteral("Form2"));
    QCOMPARE(window.windowTitle(), QStringLiteral("TMC Data"));
    QCOMPARE(window.size(), QSize(577, 505));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QCOMPARE(dataButton(fixture, "Button1")->text(), QStringLiteral("Close"));
    QCOMPARE(dataButton(fixture, "Button2")->text(), QStringLiteral("Refresh"));
    QCOMPARE(dataButton(fixture, "Button3")->text(), QStringLiteral("dodever.ira"));
}

void TestDataWindow::emptyTableShowsHeadersOnly() {
    WindowFixture fixture;
    whileShown(fixture, [&] {
        QCOMPARE(fixture.form2->Cell(0, 0), QString());
        QCOMPARE(gridRow(*fixture.form2, 0), kHeaderRow);
        QCOMPARE(filledCellsBeyond(*fixture.form2, 0), QStringList());
    });
}

// Frames keep arriving while the modal window is open; the grid follows on "Refresh" only.
void TestDataWindow::refreshShowsWhatArrivedWhileOpen() {
    WindowFixture fixture;
    fixture.open();
    const Message message{12345, 1, 1, 101};

    whileShown(fixture, [&] {
        const TForm2& window = *fixture.form2;
        QVERIFY(feed(fixture, singleGroup(message), 1));
        QCOMPARE(fixture.caption("Label8A"), QStringLiteral("1"));
        QCOMPARE(filledCellsBeyond(window, 0), QStringList());

        QTest::mouseClick(dataButton(fixture, "Button2"), Qt::LeftButton);
        QCOMPARE(gridRow(window, 1), message.row());
        QCOMPARE(filledCellsBeyond(window, 1), QStringList());

        // A later group changes the message in place.
        QVERIFY(feed(fixture, lengthGroup(10), 1));
        QCOMPARE(window.Cell(7, 1), QStringLiteral("0"));
        QTest::mouseClick(dataButton(fixture, "Button2"), Qt::LeftButton);
        QStringList changed = message.row();
        changed[6] = "10";
        QCOMPARE(gridRow(window, 1), changed);
        QCOMPARE(filledCellsBeyond(window, 1), QStringList());
    });
}

void TestDataWindow::reopeningShowsCurrentTable() {
    WindowFixture fixture;
    fixture.open();
    const Message first{7, 0, 0, 1};
    const Message second{65535, 1, 7, 2047};
    QVERIFY(feed(fixture, singleGroup(first) + singleGroup(second), 2));

    whileShown(fixture, [&] {
        QCOMPARE(gridRow(*fixture.form2, 0), kHeaderRow);
        QCOMPARE(gridRow(*fixture.form2, 1), first.row());
        QCOMPARE(gridRow(*fixture.form2, 2), second.row());
        QCOMPARE(filledCellsBeyond(*fixture.form2, 2), QStringList());
    });
    if (QTest::currentTestFailed())
        return;

    // The first location again with a new event, and a third location.
    const Message firstAgain{7, 1, 2, 300};
    const Message third{4660, 0, 3, 55};
    QVERIFY(feed(fixture, singleGroup(firstAgain) + singleGroup(third), 2));
    QCOMPARE(gridRow(*fixture.form2, 3), QStringList(7, QString()));

    whileShown(fixture, [&] {
        QCOMPARE(gridRow(*fixture.form2, 0), kHeaderRow);
        QCOMPARE(gridRow(*fixture.form2, 1), firstAgain.row());
        QCOMPARE(gridRow(*fixture.form2, 2), second.row());
        QCOMPARE(gridRow(*fixture.form2, 3), third.row());
        QCOMPARE(filledCellsBeyond(*fixture.form2, 3), QStringList());
    });
}

// 199 messages fill the table; a 200th location finds no row.
void TestDataWindow::fullTableFillsEveryRow() {
    WindowFixture fixture;
    fixture.open();
    std::vector<Message> messages;
    QByteArray bytes;
    for (quint16 location = 0x0100; messages.size() < 200; ++location) {
        if ((location & 0xFF) == 0x3F || location >> 8 == 0x3F)
            continue;
        const int i = int(messages.size());
        messages.push_back({location, i % 2, i % 8, 100 + i});
        bytes += singleGroup(messages.back());
    }
    QVERIFY(feed(fixture, bytes, 200));
    QCOMPARE(fixture.caption("Label8A"), QStringLiteral("199"));

    whileShown(fixture, [&] {
        QStringList wrongRows;
        for (int row = 1; row < TForm2::kRows; ++row) {
            const QStringList shown = gridRow(*fixture.form2, row);
            const QStringList expected = messages[std::size_t(row - 1)].row();
            if (shown != expected)
                wrongRows << QStringLiteral("row %1: %2 instead of %3")
                                 .arg(row)
                                 .arg(shown.join(u'|'), expected.join(u'|'));
        }
        QCOMPARE(wrongRows, QStringList());
        QCOMPARE(filledCellsBeyond(*fixture.form2, TForm2::kRows - 1), QStringList());
    });
}

void TestDataWindow::dodeverIraChangesNothing() {
    WindowFixture fixture;
    fixture.open();
    QVERIFY(feed(fixture, singleGroup({12345, 1, 1, 101}), 1));

    whileShown(fixture, [&] {
        const QStringList before = wholeGrid(*fixture.form2);
        auto seen = answerNextMessageBox("ComingSoon");
        QTest::mouseClick(dataButton(fixture, "Button3"), Qt::LeftButton);

        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QStringLiteral("dodever.ira"));
        QCOMPARE(seen->text, QStringLiteral("Coming soon..."));
        QCOMPARE(seen->icon, QMessageBox::Information);
        QCOMPARE(wholeGrid(*fixture.form2), before);
        QCOMPARE(fixture.form1->GetTmcData()->GetCount(), 1);
        QVERIFY(fixture.form2->isVisible());
    });
}

// Tab goes from control to control in the window's keyboard order; the arrow keys move within
// the grid.
void TestDataWindow::tabMovesThroughTheControls() {
    WindowFixture fixture;
    whileShown(fixture, [&] {
        auto* grid = fixture.form2->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        QVERIFY(grid);
        grid->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return grid->hasFocus(); }, 1000));
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dataButton(fixture, "Button2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dataButton(fixture, "Button1"));
    });
}

void TestDataWindow::initTestCase() {
    // The remembered lists go to a directory of this test, not to the user's settings.
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings().clear();
}

// The cells stay the numbers of the message table; the tooltips word them with whatever
// lists are loaded, also when they are loaded while the window is open.
void TestDataWindow::rowsReadInPlainWords_data() {
    QTest::addColumn<bool>("loadBeforeShowing");
    QTest::newRow("lists loaded before showing") << true;
    QTest::newRow("lists loaded while open") << false;
}

void TestDataWindow::rowsReadInPlainWords() {
    QFETCH(bool, loadBeforeShowing);
    WindowFixture fixture;
    fixture.open();
    const Message unknown{4660, 0, 3, 999};
    QVERIFY(feed(fixture, singleGroup(kAtLeverkusen) + lengthGroup(4) + singleGroup(unknown), 3));
    QStringList leverkusenRow = kAtLeverkusen.row();
    leverkusenRow[6] = "4";
    const auto load = [&] {
        QCOMPARE(fixture.form2->LoadEventList(kSample + "/events.txt").error, std::string());
        QCOMPARE(fixture.form2->LoadLocationTable(kSample + "/locations").error, std::string());
    };
    if (loadBeforeShowing)
        load();

    whileShown(fixture, [&] {
        if (!loadBeforeShowing) {
            QCOMPARE(rowToolTips(fixture, 1), QStringList(7, kAtLeverkusenNumbers));
            load();
        }
        QCOMPARE(gridRow(*fixture.form2, 0), kHeaderRow);
        QCOMPARE(gridRow(*fixture.form2, 1), leverkusenRow);
        QCOMPARE(gridRow(*fixture.form2, 2), unknown.row());
        QCOMPARE(filledCellsBeyond(*fixture.form2, 2), QStringList());
        QCOMPARE(rowToolTips(fixture, 1), QStringList(7, kAtLeverkusenWords));
        QCOMPARE(rowToolTips(fixture, 2),
                 QStringList(7, "location 4660, direction +, extent 3: event 999"));
        QCOMPARE(rowToolTips(fixture, 3), QStringList(7, QString()));
    });
}

void TestDataWindow::doubleClickShowsDetails() {
    WindowFixture fixture;
    fixture.open();
    QVERIFY(feed(fixture, singleGroup(kAtLeverkusen) + lengthGroup(4), 2));
    fixture.form2->LoadEventList(kSample + "/events.txt");
    fixture.form2->LoadLocationTable(kSample + "/locations");

    whileShown(fixture, [&] {
        QString sentence;
        QStringList fields;
        auto details = answerNext<QDialog>("MessageDetails", [&](QDialog& dialog) {
            sentence = dialog.findChild<QLabel*>("Sentence")->text();
            const auto* table = dialog.findChild<QTableWidget*>("Fields");
            for (int row = 0; row < table->rowCount(); ++row) {
                QStringList cells;
                for (int col = 0; col < table->columnCount(); ++col)
                    cells << table->item(row, col)->text();
                fields << cells.join(" | ");
            }
            dialog.reject();
        });
        QWidget* viewport = grid(fixture)->viewport();
        const QPoint cell = grid(fixture)->visualRect(grid(fixture)->model()->index(0, 4)).center();
        // A double-click is a click followed by the second press that the view sees as such.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        QVERIFY(details->seen);
        QCOMPARE(sentence, kAtLeverkusenWords);
        QCOMPARE(fields, (QStringList{"Location | 12011 | Kreuz Leverkusen (P1.1, A 3, Leverkusen)",
                                      "Direction | - | negative: A 3 Köln → Düsseldorf",
                                      "Extent | 2 | 2 steps, from Köln-Dellbrück",
                                      "Event 1 | 101 | stationary traffic", "Event 2 | 0 | none",
                                      "Length | 4 | 4 km"}));

        // An empty row has nothing to show.
        auto nothing =
            answerNext<QDialog>("MessageDetails", [](QDialog& dialog) { dialog.reject(); });
        const QPoint empty =
            grid(fixture)->visualRect(grid(fixture)->model()->index(1, 4)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, empty);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, empty);
        QTest::qWait(50);
        QVERIFY(!nothing->seen);
        QCOMPARE(gridRow(*fixture.form2, 1), [] {
            QStringList row = kAtLeverkusen.row();
            row[6] = "4";
            return row;
        }());
    });
}

void TestDataWindow::keysOnARowShowDetailsInTheWindowsFont_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// The keys on the grid's current row do what a double-click does; the details read in the
// data window's font, not the application's.
void TestDataWindow::keysOnARowShowDetailsInTheWindowsFont() {
    QFETCH(int, key);
    WindowFixture fixture;
    fixture.open();
    QVERIFY(feed(fixture, singleGroup(kAtLeverkusen) + lengthGroup(4), 2));

    whileShown(fixture, [&] {
        const QFont windowFont = fixture.form2->font();
        QVERIFY(windowFont != QApplication::font());
        QString title;
        QFont dialogFont;
        QFont fieldsFont;
        auto details = answerNext<QDialog>("MessageDetails", [&](QDialog& dialog) {
            title = dialog.windowTitle();
            dialogFont = dialog.font();
            fieldsFont = dialog.findChild<QTableWidget*>("Fields")->font();
            dialog.reject();
        });
        grid(fixture)->setCurrentCell(0, 4);
        QTest::keyClick(grid(fixture), Qt::Key(key));
        QVERIFY(details->seen);
        QCOMPARE(title, QStringLiteral("TMC Message 1"));
        QCOMPARE(dialogFont, windowFont);
        QCOMPARE(fieldsFont, windowFont);

        // An empty row has nothing to show; a dialog would wait here for its answer.
        auto nothing =
            answerNext<QDialog>("MessageDetails", [](QDialog& dialog) { dialog.reject(); });
        grid(fixture)->setCurrentCell(1, 4);
        QTest::keyClick(grid(fixture), Qt::Key(key));
        QVERIFY(!nothing->seen);
        QVERIFY(fixture.form2->isVisible());
    });
}

void TestDataWindow::contextMenuLoadsAndRemembersTheLists() {
    QSettings().clear();
    {
        WindowFixture fixture;
        fixture.open();
        QVERIFY(feed(fixture, singleGroup(kAtLeverkusen) + lengthGroup(4), 2));
        whileShown(fixture, [&] {
            QStringList menuTexts;
            chooseFromGridMenu(fixture, "LoadEventList", kSample + "/events.txt", menuTexts);
            QCOMPARE(menuTexts, (QStringList{"Load Event List…", "Load Location Table…", "",
                                             "No event list loaded", "No location table loaded"}));
            QCOMPARE(rowToolTips(fixture, 1).first(),
                     QString("location 12011, direction -, extent 2: stationary traffic (4 km)"));
            menuTexts.clear();
            chooseFromGridMenu(fixture, "LoadLocationTable", kSample + "/locations", menuTexts);
            QCOMPARE(menuTexts.mid(3), (QStringList{"Event list: events.txt (10 events)",
                                                    "No location table loaded"}));
            QCOMPARE(rowToolTips(fixture, 1).first(), kAtLeverkusenWords);
            menuTexts.clear();
            chooseFromGridMenu(fixture, "LoadLocationTable", kSample + "/locations", menuTexts);
            QCOMPARE(menuTexts.mid(3), (QStringList{"Event list: events.txt (10 events)",
                                                    "Location table: locations, table 90 "
                                                    "(40 locations)"}));
        });
    }
    QCOMPARE(QSettings().value("TmcWording/EventList").toString(), kSample + "/events.txt");
    QCOMPARE(QSettings().value("TmcWording/LocationTable").toString(), kSample + "/locations");

    // The next run loads the remembered lists; one given on the command line goes first and is
    // not remembered.
    WindowFixture fixture;
    QTemporaryDir dir;
    QFile other(dir.filePath("events.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("101;Stau\n");
    other.close();
    QCOMPARE(fixture.form2->LoadStartupWording(other.fileName(), QString()), QStringList());
    fixture.open();
    QVERIFY(feed(fixture, singleGroup(kAtLeverkusen), 1));
    whileShown(fixture, [&] {
        QCOMPARE(rowToolTips(fixture, 1).first(),
                 QString("A 3 Köln → Düsseldorf, Köln-Dellbrück to Kreuz Leverkusen: Stau"));
    });
    QCOMPARE(QSettings().value("TmcWording/EventList").toString(), kSample + "/events.txt");
}

void TestDataWindow::aListThatFailsKeepsTheOneBefore() {
    WindowFixture fixture;
    QCOMPARE(fixture.form2->LoadStartupWording(kSample + "/events.txt", kSample + "/locations"),
             QStringList());
    const QStringList report =
        fixture.form2->LoadStartupWording(kSample + "/none.txt", kSample + "/none");
    QCOMPARE(report.size(), 2);
    QVERIFY2(report[0].startsWith("Cannot read the event list"), qPrintable(report[0]));
    QVERIFY2(report[1].startsWith("Cannot read the location table"), qPrintable(report[1]));
    fixture.open();
    QVERIFY(feed(fixture, singleGroup(kAtLeverkusen), 1));
    whileShown(fixture, [&] {
        QCOMPARE(rowToolTips(fixture, 1).first(),
                 QString("A 3 Köln → Düsseldorf, Köln-Dellbrück to Kreuz Leverkusen: stationary "
                         "traffic"));
    });
}

// A location table whose names and directory look like markup and shortcut marks: the
// tooltips, the details, the grid's menu and the report of a table that does not load show
// them as the characters they are.
void TestDataWindow::textsFromFilesStayPlainText() {
    QTemporaryDir dir;
    const QString tables = dir.filePath("R&D <b>tables");
    QVERIFY(copyLocationsRenaming(tables, "<b>X</b>"));
    const QString none = dir.filePath("<b>none");
    QVERIFY(QDir().mkpath(none));
    WindowFixture fixture;
    QCOMPARE(fixture.form2->LoadEventList(kSample + "/events.txt").error, std::string());
    QCOMPARE(fixture.form2->LoadLocationTable(tables).error, std::string());
    fixture.open();
    QVERIFY(feed(fixture, singleGroup(kAtLeverkusen), 1));
    const QString words = "A 3 Köln → Düsseldorf, Köln-Dellbrück to <b>X</b>: stationary traffic";

    whileShown(fixture, [&] {
        for (const QString& tip : rowToolTips(fixture, 1))
            QCOMPARE(shownAsToolTip(tip), words);
        QCOMPARE(shownAsToolTip(grid(fixture)->verticalHeaderItem(0)->toolTip()), words);

        Qt::TextFormat sentenceFormat = Qt::AutoText;
        QString sentence;
        auto details = answerNext<QDialog>("MessageDetails", [&](QDialog& dialog) {
            const auto* label = dialog.findChild<QLabel*>("Sentence");
            sentenceFormat = label->textFormat();
            sentence = label->text();
            dialog.reject();
        });
        fixture.form2->StringGrid1DblClick(1);
        QVERIFY(details->seen);
        QCOMPARE(sentenceFormat, Qt::PlainText);
        QCOMPARE(sentence, words);

        QStringList menuTexts;
        Qt::TextFormat reportFormat = Qt::AutoText;
        QString report;
        auto box = answerNext<QMessageBox>("LoadReport", [&](QMessageBox& shown) {
            reportFormat = shown.textFormat();
            report = shown.text();
            shown.accept();
        });
        chooseFromGridMenu(fixture, "LoadLocationTable", none, menuTexts);
        QVERIFY2(menuTexts.filter("Location table: R&&D <b>tables, table 90").size() == 1,
                 qPrintable(menuTexts.join(" | ")));
        QVERIFY(box->seen);
        QCOMPARE(reportFormat, Qt::PlainText);
        QVERIFY2(report.contains(none), qPrintable(report));
    });
}

KELVORA_TEST_MAIN(TestDataWindow)
#include "tst_data_window.moc"
