// The log pane on its own: its store, following or staying while lines arrive, the budget,
// reading (selection, copying, accessibility), saving and logging to a file.

#include "help_texts.h"
#include "log_pane.h"
#include "pane_line_store.h"
#include "pane_log.h"
#include "pane_options.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QCommandLineParser>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;
using namespace kelvora::test;

namespace {

QString numbered(int i) {
    return QStringLiteral("$GPGGA,%1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47").arg(i);
}

// A pane as the main window places it, shown, with its font and the GPS help text.
// The disk fills up: files of this process may grow to bytes only, and a write beyond fails
// (EFBIG) instead of raising SIGXFSZ.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    rlimit before{};
};

struct ShownPane {
    ShownPane() {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(10);
        pane.setFont(font);
        pane.setGeometry(16, 24, 273, 345);
        pane.SetLines(kGpsMemoHelp);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
    }
    void append(int from, int count) {
        for (int i = from; i < from + count; ++i)
            pane.AppendLine(numbered(i));
        pane.Flush();
    }
    // The pane takes the keyboard, as after a click into its window.
    [[nodiscard]] bool takeFocus() {
        pane.activateWindow();
        if (!QTest::qWaitForWindowActive(&pane))
            return false;
        pane.setFocus();
        return pane.hasFocus();
    }
    QScrollBar* vertical() const { return pane.verticalScrollBar(); }
    bool atBottom() const { return vertical()->value() == vertical()->maximum(); }
    LogPane pane;
};

// A widget as its window's backing store holds it: what the paints so far have left there.
QImage pixelsShown(QWidget* widget) {
    QPaintDevice* device = widget->window()->backingStore()->paintDevice();
    if (device->devType() != QInternal::Image)
        return {};
    const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
    return static_cast<QImage*>(device)->copy(QRect(origin, widget->size()));
}

// The widget painted afresh, whole.
QImage pixelsRendered(QWidget* widget) {
    const QImage shown = pixelsShown(widget);
    return widget->grab().toImage().convertToFormat(shown.format());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The pane text of a unit's bytes.
QString shownBytes(const QByteArray& bytes) {
    return PaneLineFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size())));
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLogPane : public QObject {
    Q_OBJECT
private slots:
    void storeKeepsLinesAcrossBlocks() {
        PaneLineStore store;
        // Lines of many lengths, with multi-byte characters, cross the 64 KiB blocks.
        QStringList lines;
        for (int i = 0; i < 20000; ++i)
            lines.append(QString(i % 97, QChar(u'a' + i % 26)) + QStringLiteral("ä␍😀") +
                         QString::number(i));
        for (const QString& line : lines)
            store.Append(line);
        QCOMPARE(store.Count(), std::uint64_t(20000));
        std::uint64_t total = 0;
        for (int i = 0; i < 20000; ++i) {
            QCOMPARE(store.Line(std::uint64_t(i)), lines[i]);
            QCOMPARE(store.Utf16Length(std::uint64_t(i)), std::uint64_t(lines[i].size()));
            total += std::uint64_t(lines[i].size());
        }
        QCOMPARE(store.Utf16Total(), total);

        const std::uint64_t reserved = store.ReservedBytes();
        store.DropOldest(16000);
        QCOMPARE(store.Count(), std::uint64_t(4000));
        QCOMPARE(store.FirstNumber(), std::uint64_t(16000));
        QCOMPARE(store.Line(0), lines[16000]);
        QCOMPARE(store.Line(3999), lines[19999]);
        QVERIFY2(store.ReservedBytes() < reserved / 3, "blocks of dropped lines stay allocated");
        store.Append(QString());
        QCOMPARE(store.Line(4000), QString());
        store.DropOldest(5000);
        QVERIFY(store.Empty());
        QCOMPARE(store.Utf16Total(), std::uint64_t(0));
    }

    void viewStartsAtTheHelpTextsTop() {
        ShownPane shown;

        QCOMPARE(shown.vertical()->value(), 0);
        QVERIFY(shown.vertical()->maximum() > 0);
        QCOMPARE(shown.pane.TopLine(), std::uint64_t(0));
        // The first line to arrive brings the view to the bottom, as it did before.
        shown.append(0, 1);
        QVERIFY(shown.atBottom());
    }

    void followsAtTheBottomAndStaysWhenScrolledUp() {
        ShownPane shown;
        shown.append(0, 200);
        QVERIFY(shown.atBottom());
        QVERIFY(shown.pane.IsFollowing());
        // The lines are wider than the pane once they have been painted.
        QTRY_VERIFY(shown.pane.horizontalScrollBar()->maximum() > 30);
        shown.pane.horizontalScrollBar()->setValue(30);

        // The user scrolls up: the view keeps its lines while more arrive below.
        QTest::keyClick(shown.vertical(), Qt::Key_PageUp);
        QVERIFY(!shown.pane.IsFollowing());
        const std::uint64_t top = shown.pane.TopLine();
        shown.append(200, 500);
        QCOMPARE(shown.pane.TopLine(), top);
        QVERIFY(!shown.atBottom());
        QCOMPARE(shown.pane.horizontalScrollBar()->value(), 30);

        // Back at the bottom it follows again.
        shown.vertical()->setValue(shown.vertical()->maximum());
        QVERIFY(shown.pane.IsFollowing());
        shown.append(700, 10);
        QVERIFY(shown.atBottom());
        QCOMPARE(shown.pane.Line(shown.pane.LineCount() - 1), numbered(709));
        QCOMPARE(shown.pane.horizontalScrollBar()->value(), 30);
    }

    void budgetDropsTheOldestLinesAndKeepsTheViewOnItsLines() {
        ShownPane shown;
        shown.pane.SetBudget(100);
        QCOMPARE(shown.pane.LineCount(), std::uint64_t(45));
        shown.append(0, 300);
        QCOMPARE(shown.pane.LineCount(), std::uint64_t(100));
        QCOMPARE(shown.pane.Lines().first(), numbered(200));
        QCOMPARE(shown.pane.Lines().last(), numbered(299));

        shown.vertical()->setValue(10);
        const std::uint64_t top = shown.pane.TopLine();
        shown.append(300, 5);
        QCOMPARE(shown.pane.TopLine(), top);
        QCOMPARE(shown.vertical()->value(), 5);
        // Once its lines have left, the view shows the oldest kept line.
        shown.append(305, 50);
        QCOMPARE(shown.vertical()->value(), 0);
        QCOMPARE(shown.pane.Lines().first(), numbered(255));
    }

    void partialRepaintsLeaveWhatAFullRepaintDraws_data() {
        QTest::addColumn<int>("budget");
        QTest::addColumn<bool>("clearFirst");
        QTest::addColumn<int>("scrollUp");
        QTest::addColumn<int>("left");
        QTest::addColumn<QList<int>>("batches");
        // With the focus, the pane shows its caret, here on the third line in view.
        QTest::addColumn<bool>("focused");
        QTest::newRow("following, a few lines a time")
            << 0 << false << 0 << 0 << QList{1, 3, 2, 5} << false;
        QTest::newRow("following, more than a view at once")
            << 0 << false << 0 << 0 << QList{80} << false;
        QTest::newRow("view not full yet") << 0 << true << 0 << 0 << QList{2, 3, 4} << false;
        QTest::newRow("filling the view and moving on")
            << 0 << true << 0 << 0 << QList{20, 15} << false;
        QTest::newRow("scrolled up") << 0 << false << 10 << 0 << QList{3, 7, 40} << false;
        QTest::newRow("scrolled right") << 0 << false << 0 << 30 << QList{2, 6} << false;
        QTest::newRow("oldest lines leaving the view")
            << 60 << false << 50 << 0 << QList{4, 9, 30} << false;
        QTest::newRow("lines leaving while following")
            << 60 << false << 0 << 12 << QList{5, 70} << false;
        QTest::newRow("caret on a line scrolling away")
            << 0 << false << 0 << 0 << QList{1, 2, 30} << true;
        QTest::newRow("caret on lines leaving")
            << 60 << false << 50 << 0 << QList{1, 4, 30} << true;
    }

    void partialRepaintsLeaveWhatAFullRepaintDraws() {
        QFETCH(int, budget);
        QFETCH(bool, clearFirst);
        QFETCH(int, scrollUp);
        QFETCH(int, left);
        QFETCH(QList<int>, batches);
        QFETCH(bool, focused);
        ShownPane shown;
        QVERIFY2(!pixelsShown(&shown.pane).isNull(), "the backing store is not an image");
        if (budget > 0)
            shown.pane.SetBudget(std::uint64_t(budget));
        if (clearFirst)
            shown.pane.Clear();
        else
            shown.append(0, 100);
        QTest::qWait(LogPane::kRepaintIntervalMs);
        shown.vertical()->setValue(shown.vertical()->value() - scrollUp);
        shown.pane.horizontalScrollBar()->setValue(left);
        if (focused) {
            QVERIFY(shown.takeFocus());
            const PanePosition caret{shown.pane.TopLine() + 2, 3};
            shown.pane.Select(caret, caret);
        }
        int next = 1000;
        for (int count : batches) {
            shown.append(next, count);
            next += count;
            // The pixels the paints of this step leave behind, compared with a whole new paint.
            QTRY_VERIFY_WITH_TIMEOUT(pixelsShown(&shown.pane) == pixelsRendered(&shown.pane), 2000);
        }
    }

    void scrollBarsRepaintOnlyWhenTheyLookDifferent() {
        ShownPane shown;
        // Enough lines for the handle to be as short as it gets, at the bottom.
        shown.append(0, 3000);
        QTest::qWait(LogPane::kRepaintIntervalMs);
        PaintCounter vertical(shown.vertical());
        PaintCounter horizontal(shown.pane.horizontalScrollBar());
        PaintCounter view(shown.pane.viewport());
        for (int i = 0; i < 20; ++i) {
            shown.append(3000 + 2 * i, 2);
            QTest::qWait(5);
        }
        QTRY_VERIFY(view.paints > 0);
        QCOMPARE(vertical.paints, 0);
        QCOMPARE(horizontal.paints, 0);

        // A range that moves the handle repaints the bar.
        shown.vertical()->setValue(0);
        QTRY_VERIFY(vertical.paints > 0);
    }

    void lineAfterAQuietSpellIsShownAtOnceAndFloodsAreGathered() {
        ShownPane shown;
        QTest::qWait(LogPane::kRepaintIntervalMs + 10);
        QSignalSpy shownSpy(&shown.pane, &LogPane::LinesShown);
        shown.pane.AppendLine(numbered(0));
        // Shown in the next turn of the event loop, with whatever else that turn brings.
        QCOMPARE(shownSpy.count(), 0);
        for (int turn = 0; turn < 3 && shownSpy.count() == 0; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(shownSpy.count(), 1);
        for (int i = 1; i < 1000; ++i)
            shown.pane.AppendLine(numbered(i));
        QCoreApplication::processEvents();
        QCOMPARE(shownSpy.count(), 1);
        QVERIFY(shownSpy.wait(5 * LogPane::kRepaintIntervalMs));
        QCOMPARE(shown.pane.Lines().last(), numbered(999));
        QVERIFY(shown.atBottom());
    }

    void selectsWithKeysAndMouseAndCopies() {
        ShownPane shown;
        shown.pane.Clear();
        shown.pane.AppendLine(QStringLiteral("first line"));
        shown.pane.AppendLine(QStringLiteral("second line"));
        shown.pane.AppendLine(QStringLiteral("third"));
        shown.pane.Flush();
        shown.pane.setFocus();

        QTest::keyClick(&shown.pane, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&shown.pane, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&shown.pane, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(shown.pane.SelectedText(), QStringLiteral("first line\nse"));
        QTest::keyClick(&shown.pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first line\nse"));

        QTest::keyClick(&shown.pane, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(shown.pane.SelectedText(), QStringLiteral("first line\nsecond line\nthird"));

        // Dragging from the start of the second line into the third selects what lies between.
        const int row = shown.pane.LineHeight();
        QWidget* view = shown.pane.viewport();
        const QPoint start(LogPane::kMargin, LogPane::kMargin + row + row / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(200, LogPane::kMargin + 2 * row + row / 2),
                         view->mapToGlobal(QPointF(200, 0)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {},
                            QPoint(200, LogPane::kMargin + 2 * row + row / 2));
        QCOMPARE(shown.pane.SelectedText(), QStringLiteral("second line\nthird"));
    }

    void contextMenuOffersCopySelectAllSaveAndLog() {
        ShownPane shown;
        std::unique_ptr<QMenu> menu(shown.pane.CreateContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts.append(action->text());
        QCOMPARE(texts, (QStringList{"&Copy", "Select All", "Save As…", "Log to File…"}));
        QVERIFY(!menu->actions().first()->isEnabled());
        menu->actions()[1]->trigger();
        QCOMPARE(shown.pane.SelectedText().count(u'\n'), 44);
    }

    void screenReadersGetTheLinesJoinedByNewlines() {
        ShownPane shown;
        shown.pane.Clear();
        for (const char* line : {"$GPGGA,1*4B", "", "Rx 10/10:  3F"})
            shown.pane.AppendLine(QString::fromLatin1(line));
        shown.pane.Flush();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&shown.pane);
        QVERIFY(accessible);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        const QString joined = QStringLiteral("$GPGGA,1*4B\n\nRx 10/10:  3F");
        QCOMPARE(text->characterCount(), int(joined.size()));
        QCOMPARE(text->text(0, text->characterCount()), joined);
        QCOMPARE(text->text(7, 15), joined.mid(7, 8));
        int start = 0;
        int end = 0;
        QCOMPARE(text->textAtOffset(16, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("Rx 10/10:  3F"));
        QCOMPARE(start, 13);
        QCOMPARE(end, int(joined.size()));
        QCOMPARE(text->textAtOffset(12, QAccessible::LineBoundary, &start, &end), QString());
        QCOMPARE(start, 12);
        QCOMPARE(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("$GPGGA,1*4B"));
        text->setSelection(0, 13, 15);
        QCOMPARE(shown.pane.SelectedText(), QStringLiteral("Rx"));
        int from = 0;
        int to = 0;
        text->selection(0, &from, &to);
        QCOMPARE(from, 13);
        QCOMPARE(to, 15);

        // Offsets follow the lines that stay once the oldest have left.
        shown.pane.SetBudget(2);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("\nRx 10/10:  3F"));
    }

    // A unit stays one line of the pane, and every byte of it shows.
    void bytesAreShownAsTheyCame_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("$GPGGA,1*4B") << "$GPGGA,1*4B";
        QTest::newRow("CR and LF inside, CR at the end not shown")
            << QByteArray("a\rb\nc\r") << "a␍b␊c";
        QTest::newRow("only CRs") << QByteArray("\r\r") << "␍";
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << "a␀b";
        QTest::newRow("ESC and unit separator") << QByteArray("\x1B[0m\x1F") << "␛[0m␟";
        QTest::newRow("DEL") << QByteArray("~\x7F") << "~␡";
        QTest::newRow("C1 controls") << QByteArray("a\x80\x85\x9F") << "a\\x80\\x85\\x9F";
        QTest::newRow("Latin-1") << QByteArray("\xA0\xB0\xE4\xFF") << "\u00A0°äÿ";
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void bytesAreShownAsTheyCame() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(shownBytes(bytes), shown);
    }

    // What each byte is shown as, the pane's fonts draw: the family asked for or one of its
    // fallbacks, never a font that fontconfig picks, and never a glyph 0 (an empty box).
    void everyByteIsDrawnByThePaneFonts_data() {
        QTest::addColumn<int>("byte");
        for (int byte = 0; byte < 256; ++byte)
            QTest::addRow("0x%02X", byte) << byte;
    }
    void everyByteIsDrawnByThePaneFonts() {
        QFETCH(int, byte);
        QFont base(QStringLiteral("Liberation Sans"));
        base.setPixelSize(10);
        const QFont font = PaneFont(base);
        // The bar keeps a CR from being the unit's last byte.
        const QString shown = shownBytes(QByteArray(1, char(byte)) + '|');
        QTextLayout layout(shown, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QString family = run.rawFont().familyName();
            QVERIFY2(font.families().contains(family),
                     qPrintable(family + " is none of " + font.families().join(", ")));
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(family + " lacks a glyph of " + shown));
            glyphs += run.glyphIndexes().size();
        }
        QEXPECT_FAIL("0xAD",
                     "the soft hyphen is a Latin-1 character drawn only where a line breaks",
                     Continue);
        QCOMPARE(glyphs, shown.size());
    }

    // Copying and saving give the text as the pane shows it, control pictures and all.
    void copyAndSaveGiveTheShownText() {
        QTemporaryDir dir;
        ShownPane shown;
        shown.pane.Clear();
        shown.pane.AppendLine(shownBytes(QByteArray("$GP\0\x1B\x7F\x85\xE4,1\r", 11)));
        const QString seen = QStringLiteral("$GP␀␛␡\\x85ä,1");
        shown.pane.SelectAll();
        shown.pane.Copy();
        QCOMPARE(QApplication::clipboard()->text(), seen);
        QString error;
        QVERIFY(shown.pane.SaveTo(dir.filePath("pane.txt"), error));
        QCOMPARE(readFile(dir.filePath("pane.txt")), (seen + '\n').toUtf8());
    }

    // Other programs get the selection when they paste it: its text is made then, from what
    // the pane has selected at that moment, so that selecting costs nothing on a long pane.
    void offeredSelectionIsReadWhenAsked() {
        auto pane = std::make_unique<LogPane>();
        for (const char* line : {"first line", "second line", "third"})
            pane->AppendLine(QString::fromLatin1(line));
        pane->Flush();
        pane->Select({0, 0}, {1, 6});
        const std::unique_ptr<QMimeData> offered = pane->SelectionMimeData();
        QCOMPARE(offered->formats(), QStringList{"text/plain"});
        QCOMPARE(offered->text(), QStringLiteral("first line\nsecond"));
        pane->Select({1, 7}, {2, 5});
        QCOMPARE(offered->text(), QStringLiteral("line\nthird"));

        // Selected lines leave: the rest stays selected; once both ends have left, none.
        pane->SetBudget(1);
        QCOMPARE(offered->text(), QStringLiteral("third"));
        pane->Select({2, 0}, {2, 2});
        pane->AppendLine(QStringLiteral("fourth"));
        pane->Flush();
        QVERIFY(!pane->HasSelection());
        QCOMPARE(offered->formats(), QStringList());

        pane->Select({3, 0}, {3, 3});
        QCOMPARE(offered->text(), QStringLiteral("fou"));
        pane->Select({3, 1}, {3, 1});
        QVERIFY(!offered->hasText());
        pane->Select({3, 0}, {3, 3});
        pane.reset();
        QVERIFY(!offered->hasText());
        QCOMPARE(offered->text(), QString());
    }

    // With the keyboard, the pane shows a caret where the keys extend the selection from.
    void caretShowsWhereTheKeysSelectFrom() {
        ShownPane shown;
        shown.pane.Clear();
        for (const char* line : {"$GPGGA,1", "", "$GPGGA,2"})
            shown.pane.AppendLine(QString::fromLatin1(line));
        shown.pane.Flush();
        const int row = shown.pane.LineHeight();
        const QColor text = shown.pane.palette().color(QPalette::Text);
        // Pixels in the text's colour at the start of the empty second line.
        const auto caretPixels = [&] {
            const QImage image = shown.pane.viewport()->grab().toImage();
            int pixels = 0;
            for (int y = LogPane::kMargin + row; y < LogPane::kMargin + 2 * row; ++y)
                pixels += image.pixelColor(LogPane::kMargin, y) == text ? 1 : 0;
            return pixels;
        };
        shown.pane.Select({1, 0}, {1, 0});
        QVERIFY(shown.takeFocus());
        QCOMPARE(caretPixels(), row);
        QTest::keyClick(&shown.pane, Qt::Key_Down);
        QCOMPARE(caretPixels(), 0);
        QTest::keyClick(&shown.pane, Qt::Key_Up);
        QCOMPARE(caretPixels(), row);
        shown.pane.clearFocus();
        QCOMPARE(caretPixels(), 0);
    }

    void savesTheLinesAsUtf8() {
        QTemporaryDir dir;
        ShownPane shown;
        shown.pane.Clear();
        shown.pane.AppendLine(QStringLiteral("Über 98,0 MHz"));
        shown.pane.AppendLine(QStringLiteral("$GP\u240D"));
        QString error;
        QVERIFY(shown.pane.SaveTo(dir.filePath("pane.txt"), error));
        QCOMPARE(readFile(dir.filePath("pane.txt")), QByteArray("Über 98,0 MHz\n$GP\u240D\n"));
        QVERIFY(!shown.pane.SaveTo(dir.filePath("missing/pane.txt"), error));
        QVERIFY(error.contains("missing/pane.txt"));
    }

    // Save As and Log to File write into regular files only: what else stands at the name is
    // left as it is, and nothing waits on a FIFO. A link to a regular file is written through.
    void writesOnlyIntoRegularFiles_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("log");
        for (const bool log : {false, true}) {
            const char* action = log ? "log" : "save";
            for (const char* target : {"FIFO", "device", "directory", "link to a FIFO"})
                QTest::addRow("%s onto a %s", action, target) << target << log;
            QTest::addRow("%s through a link to a file", action) << "link to a file" << log;
        }
    }
    void writesOnlyIntoRegularFiles() {
        QFETCH(QString, target);
        QFETCH(bool, log);
        QTemporaryDir dir;
        QString path = dir.filePath("target");
        const QByteArray local = QFile::encodeName(path);
        if (target.contains("FIFO"))
            QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
        if (target == "FIFO")
            path = dir.filePath("fifo");
        else if (target == "device")
            path = QStringLiteral("/dev/null");
        else if (target == "directory")
            QVERIFY(QDir(dir.path()).mkdir("target"));
        else if (target == "link to a FIFO")
            QCOMPARE(symlink("fifo", local.constData()), 0);
        else
            QCOMPARE(symlink("file", local.constData()), 0);
        struct stat before {};
        lstat(QFile::encodeName(path).constData(), &before);

        ShownPane shown;
        shown.pane.Clear();
        shown.pane.AppendLine(QStringLiteral("$GPGGA,1"));
        QString error;
        bool written = false;
        guardedWait("writing a pane", [&] {
            written = log ? shown.pane.StartLog(path, error) : shown.pane.SaveTo(path, error);
        });
        shown.pane.AppendLine(QStringLiteral("$GPGGA,2"));
        shown.pane.StopLog();
        struct stat after {};
        lstat(QFile::encodeName(path).constData(), &after);
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        if (target == "link to a file") {
            QVERIFY2(written, qPrintable(error));
            QVERIFY(readFile(dir.filePath("file")).endsWith(log ? "$GPGGA,2\n" : "$GPGGA,1\n"));
            return;
        }
        QVERIFY(!written);
        QVERIFY2(error.contains("not a regular file") && (log || error.contains(path)),
                 qPrintable(error));
        struct stat fifo {};
        if (target.contains("FIFO"))
            QVERIFY(stat(QFile::encodeName(dir.filePath("fifo")).constData(), &fifo) == 0 &&
                    S_ISFIFO(fifo.st_mode));
    }

    void logsEveryLineWithItsTime() {
        QTemporaryDir dir;
        ShownPane shown;
        QString error;
        QVERIFY(shown.pane.StartLog(dir.filePath("gps.log"), error));
        QVERIFY(shown.pane.IsLogging());
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        shown.append(0, 3);
        // Written within a second without being asked.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(dir.filePath("gps.log")).count('\n'), 3,
                                  PaneLog::kFlushIntervalMs + 500);
        const QList<QByteArray> lines = readFile(dir.filePath("gps.log")).split('\n');
        const QRegularExpression stamped(
            QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) (.*)$)"));
        for (int i = 0; i < 3; ++i) {
            const QRegularExpressionMatch match = stamped.match(QString::fromUtf8(lines[i]));
            QVERIFY2(match.hasMatch(), lines[i].constData());
            QCOMPARE(match.captured(2), numbered(i));
            const QDateTime at = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
            QVERIFY(at >= before && at <= QDateTime::currentDateTimeUtc());
        }
        // Help texts and clearing are no units; a line after stopping is not logged.
        shown.pane.Clear();
        shown.append(3, 1);
        shown.pane.StopLog();
        shown.append(4, 1);
        QCOMPARE(readFile(dir.filePath("gps.log")).count('\n'), 4);
    }

    void aFullDiskIsReportedOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath("gps.log");
        ShownPane shown;
        QSignalSpy errors(&shown.pane, &LogPane::LogFailed);
        QString error;
        QVERIFY(shown.pane.StartLog(path, error));
        const FileSizeLimit full(64 * 1024);
        for (int round = 0; round < 3; ++round) {
            shown.append(round * 10000, 10000);
            QTest::qWait(PaneLog::kFlushIntervalMs / 4);
        }
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, PaneLog::kFlushIntervalMs + 500);
        QCOMPARE(errors.first().first().toString(), path);
        QVERIFY(!errors.first().last().toString().isEmpty());
        QVERIFY(!shown.pane.IsLogging());
        shown.append(30000, 10);
        QTest::qWait(PaneLog::kFlushIntervalMs + 100);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(shown.pane.Lines().last(), numbered(30009));
    }

    void paneOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<qulonglong>("budget");
        QTest::addColumn<QString>("logDir");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("warned");
        QTest::newRow("default") << QStringList{} << QString() << qulonglong(1'000'000) << QString()
                                 << true << false;
        QTest::newRow("setting") << QStringList{} << "5000" << qulonglong(5000) << QString() << true
                                 << false;
        QTest::newRow("command line before setting")
            << QStringList{"--pane-lines", "100000"} << "5000" << qulonglong(100'000) << QString()
            << true << false;
        QTest::newRow("command line before a bad setting")
            << QStringList{"--pane-lines", "100000"} << "abc" << qulonglong(100'000) << QString()
            << true << false;
        QTest::newRow("log dir") << QStringList{"--log-dir", "/tmp/logs"} << QString()
                                 << qulonglong(1'000'000) << "/tmp/logs" << true << false;
        QTest::newRow("zero") << QStringList{"--pane-lines", "0"} << QString() << qulonglong(0)
                              << QString() << false << false;
        QTest::newRow("not a number") << QStringList{"--pane-lines=many"} << QString()
                                      << qulonglong(0) << QString() << false << false;
        QTest::newRow("too many") << QStringList{"--pane-lines", "100000001"} << QString()
                                  << qulonglong(0) << QString() << false << false;
        // A setting that cannot be used leaves the default and a warning, never an exit.
        QTest::newRow("negative setting")
            << QStringList{} << "-3" << qulonglong(1'000'000) << QString() << true << true;
        QTest::newRow("setting not a number")
            << QStringList{"--log-dir", "/tmp/logs"} << "abc" << qulonglong(1'000'000)
            << "/tmp/logs" << true << true;
    }
    void paneOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setting);
        QFETCH(qulonglong, budget);
        QFETCH(QString, logDir);
        QFETCH(bool, usable);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("kelvora.conf"), QSettings::IniFormat);
        if (!setting.isEmpty())
            settings.setValue("Panes/Lines", setting);
        QCommandLineParser parser;
        AddPaneOptions(parser);
        QVERIFY(parser.parse(QStringList{"kelvora"} + arguments));
        QString error;
        QStringList warnings;
        const std::optional<PaneOptions> options =
            ReadPaneOptions(PaneArgumentsFrom(parser), settings, error, warnings);
        QCOMPARE(options.has_value(), usable);
        if (!usable) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(qulonglong(options->budget), budget);
        QCOMPARE(options->logDir, logDir);
        QCOMPARE(warnings.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY2(warnings.first().contains("Panes/Lines") && warnings.first().contains(setting),
                     qPrintable(warnings.first()));
    }

    // A log directory that cannot be made is said once; the other options still hold.
    void badLogDirKeepsTheOtherOptions() {
        QTemporaryDir dir;
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        WindowFixture f;
        const QStringList problems = f.form1->ApplyPaneOptions({50, dir.filePath("file/logs")});
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().contains(dir.filePath("file/logs")),
                 qPrintable(problems.first()));
        for (const char* pane : {"GpsMemo", "SendMemo", "TmcMemo"}) {
            QCOMPARE(f.control<LogPane>(pane)->Budget(), std::uint64_t(50));
            QVERIFY(!f.control<LogPane>(pane)->IsLogging());
        }
    }

    // The three logs fail for one cause, at start or on a full disk: one line, one display.
    void logsFailingForOneCauseAreSaidOnce() {
        WindowFixture f;
        const QStringList atStart = f.form1->ApplyPaneOptions({50, QStringLiteral("/proc")});
        QCOMPARE(atStart.size(), 1);
        QVERIFY2(atStart.first().startsWith("Cannot log to 3 files in /proc: "),
                 qPrintable(atStart.first()));

        QTemporaryDir dir;
        QVERIFY(f.form1->ApplyPaneOptions({50'000, dir.path()}).isEmpty());
        auto seen = answerNextMessageBox("ErrorDisplay");
        {
            const FileSizeLimit full(64 * 1024);
            for (const char* pane : {"GpsMemo", "SendMemo", "TmcMemo"})
                for (int i = 0; i < 5000; ++i)
                    f.control<LogPane>(pane)->AppendLine(numbered(i));
            QTRY_VERIFY_WITH_TIMEOUT(seen->shown, 3 * PaneLog::kFlushIntervalMs);
        }
        QVERIFY2(seen->text.startsWith("Logging to 3 files in " + dir.path() + " stopped: ") &&
                     seen->text.count('\n') == 0,
                 qPrintable(seen->text));
        for (const char* pane : {"GpsMemo", "SendMemo", "TmcMemo"})
            QVERIFY(!f.control<LogPane>(pane)->IsLogging());
    }

    void logDirLogsEveryPaneFromTheStart() {
        QTemporaryDir dir;
        WindowFixture f;
        QCOMPARE(f.form1->ApplyPaneOptions({500, dir.filePath("logs")}), QStringList());
        QCOMPARE(f.control<LogPane>("GpsMemo")->Budget(), std::uint64_t(500));
        f.open();
        f.pty.write("$GPGGA,1*4B\r\n");
        QVERIFY(f.waitForLines("GpsMemo", 46));
        // Stopping a log writes what it holds, as ending the program does.
        for (const char* pane : {"GpsMemo", "SendMemo", "TmcMemo"})
            f.control<LogPane>(pane)->StopLog();
        const QStringList logs = QDir(dir.filePath("logs")).entryList(QDir::Files, QDir::Name);
        QCOMPARE(logs.size(), 3);
        for (const char* pane : {"GpsMemo", "SendMemo", "TmcMemo"})
            QVERIFY2(logs.filter(QString(pane) + ".log").size() == 1, pane);
        const QString gps = dir.filePath("logs/" + logs.filter("GpsMemo").first());
        QVERIFY(readFile(gps).endsWith(" $GPGGA,1*4B\n"));
        QCOMPARE(readFile(gps).count('\n'), 1);
    }
};

KELVORA_TEST_MAIN(TestLogPane)
#include "tst_log_pane.moc"
