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
        QTest::newRow("following, a few lines a time") << 0 << false << 0 << 0 << QList{1, 3, 2, 5};
        QTest::newRow("following, more than a view at once") << 0 << false << 0 << 0 << QList{80};
        QTest::newRow("view not full yet") << 0 << true << 0 << 0 << QList{2, 3, 4};
        QTest::newRow("filling the view and moving on") << 0 << true << 0 << 0 << QList{20, 15};
        QTest::newRow("scrolled up") << 0 << false << 10 << 0 << QList{3, 7, 40};
        QTest::newRow("scrolled right") << 0 << false << 0 << 30 << QList{2, 6};
        QTest::newRow("oldest lines leaving the view") << 60 << false << 50 << 0 << QList{4, 9, 30};
        QTest::newRow("lines leaving while following") << 60 << false << 0 << 12 << QList{5, 70};
    }

    void partialRepaintsLeaveWhatAFullRepaintDraws() {
        QFETCH(int, budget);
        QFETCH(bool, clearFirst);
        QFETCH(int, scrollUp);
        QFETCH(int, left);
        QFETCH(QList<int>, batches);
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
        QCOMPARE(shownSpy.count(), 1);
        for (int i = 1; i < 1000; ++i)
            shown.pane.AppendLine(numbered(i));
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

    void controlPicturesAreDrawnFromAFontThatHasThem() {
        QFont base(QStringLiteral("Liberation Sans"));
        base.setPixelSize(10);
        QTextLayout layout(QStringLiteral("$GP\u240D\u240A"), PaneFont(base));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool pictures = false;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName() + " lacks a glyph"));
            pictures = pictures || run.rawFont().familyName() == QStringLiteral("FreeSans");
        }
        QVERIFY(pictures);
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
        QVERIFY2(error.contains(path) && error.contains("not a regular file"), qPrintable(error));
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
        QSignalSpy errors(&shown.pane, &LogPane::ErrorRaised);
        QString error;
        QVERIFY(shown.pane.StartLog(path, error));
        const FileSizeLimit full(64 * 1024);
        for (int round = 0; round < 3; ++round) {
            shown.append(round * 10000, 10000);
            QTest::qWait(PaneLog::kFlushIntervalMs / 4);
        }
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, PaneLog::kFlushIntervalMs + 500);
        QVERIFY2(errors.first().first().toString().contains(path),
                 qPrintable(errors.first().first().toString()));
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
        QTest::newRow("default") << QStringList{} << QString() << qulonglong(1'000'000) << QString()
                                 << true;
        QTest::newRow("setting") << QStringList{} << "5000" << qulonglong(5000) << QString()
                                 << true;
        QTest::newRow("command line before setting")
            << QStringList{"--pane-lines", "100000"} << "5000" << qulonglong(100'000) << QString()
            << true;
        QTest::newRow("log dir") << QStringList{"--log-dir", "/tmp/logs"} << QString()
                                 << qulonglong(1'000'000) << "/tmp/logs" << true;
        QTest::newRow("zero") << QStringList{"--pane-lines", "0"} << QString() << qulonglong(0)
                              << QString() << false;
        QTest::newRow("not a number")
            << QStringList{"--pane-lines=many"} << QString() << qulonglong(0) << QString() << false;
        QTest::newRow("too many") << QStringList{"--pane-lines", "100000001"} << QString()
                                  << qulonglong(0) << QString() << false;
        QTest::newRow("bad setting")
            << QStringList{} << "-3" << qulonglong(0) << QString() << false;
    }
    void paneOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setting);
        QFETCH(qulonglong, budget);
        QFETCH(QString, logDir);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("kelvora.conf"), QSettings::IniFormat);
        if (!setting.isEmpty())
            settings.setValue("Panes/Lines", setting);
        QCommandLineParser parser;
        AddPaneOptions(parser);
        QVERIFY(parser.parse(QStringList{"kelvora"} + arguments));
        QString error;
        const std::optional<PaneOptions> options =
            ReadPaneOptions(PaneArgumentsFrom(parser), settings, error);
        QCOMPARE(options.has_value(), usable);
        if (!usable) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QCOMPARE(qulonglong(options->budget), budget);
        QCOMPARE(options->logDir, logDir);
    }

    // A log directory that cannot be made is said once; the other options still hold.
    void badLogDirKeepsTheOtherOptions() {
        QTemporaryDir dir;
        QFile file(dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        WindowFixture f;
        auto seen = answerNextMessageBox("ErrorDisplay");
        f.form1->ApplyPaneOptions({50, dir.filePath("file/logs")});
        QVERIFY(seen->shown);
        QVERIFY2(seen->text.contains(dir.filePath("file/logs")), qPrintable(seen->text));
        for (const char* pane : {"GpsMemo", "SendMemo", "TmcMemo"}) {
            QCOMPARE(f.control<LogPane>(pane)->Budget(), std::uint64_t(50));
            QVERIFY(!f.control<LogPane>(pane)->IsLogging());
        }
    }

    void logDirLogsEveryPaneFromTheStart() {
        QTemporaryDir dir;
        WindowFixture f;
        f.form1->ApplyPaneOptions({500, dir.filePath("logs")});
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
