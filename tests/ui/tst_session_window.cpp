// Recording a port's session in the window and replaying it there: a simulator session
// recorded live and replayed as fast as possible shows what the live window showed; cut-off,
// damaged and foreign files; the player bar's pause, speed and seek; a recording started from
// a pane's menu, refused for a FIFO and stopped by a file size limit.

#include "error_display.h"
#include "player_bar.h"
#include "session_reader.h"
#include "simulator_process.h"
#include "window_fixture.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace kelvora;
using namespace kelvora::test;

namespace {

// Indexes into the shown panes and the help-line counts follow this order: 0 is GpsMemo, 1
// TmcMemo, 2 SendMemo. Reordering it changes which pane the tests' panes[0] and panes[2] mean.
const char* const kPanes[] = {"GpsMemo", "TmcMemo", "SendMemo"};
const char* const kCounts[] = {"GGAlabel", "GSAlabel", "GSVlabel", "RMClabel", "VTGlabel",
                               "GGAerror", "GSAerror", "GSVerror", "RMCerror", "VTGerror"};

// What the window shows of a session, taken once all of it was handled and painted.
struct Shown {
    // One list of lines per pane, in the order of kPanes, without the lines that stood there
    // before the session.
    QList<QStringList> panes;
    QStringList counts;
    QStringList captions;
    QStringList tmcRows;
    // Cycles begun, number of signals, PI code and total groups, all widened to qint64 so that one
    // list holds them.
    QList<qint64> status;

    // Compares all members at once. The first replay test compares them one by one instead, so
    // that a failure tells which part differs.
    bool operator==(const Shown&) const = default;
};

QStringList tmcRows(const KelvoraDataFunctions& table) {
    QStringList rows;
    // Places count from 1 up to and including GetCount(); an empty table gives an empty list.
    for (std::int32_t place = 1; place <= table.GetCount(); ++place)
        rows << QString::fromStdString(table.LocationText(place) + " " +
                                       table.DirectionText(place) + " " + table.ExtentText(place) +
                                       " " + table.EventText(place) + " " +
                                       table.Event2Text(place) + " " + table.LengthText(place));
    return rows;
}

// helpLines: the lines each pane showed before the session began.
Shown shown(const WindowFixture& f, const QList<int>& helpLines = {0, 0, 0}) {
    // The statistics as their five-second tick shows them, brought up to the last unit.
    f.form1->GpsTimerTimer();
    Shown s;
    // Cuts the help lines by count. Replays pass no counts, so their panes must begin with the
    // session's own first line to equal the live ones.
    for (int i = 0; i < 3; ++i)
        s.panes << f.pane(kPanes[i]).mid(helpLines[i]);
    for (const char* label : kCounts)
        s.counts << f.caption(label);
    s.captions << f.caption("LabelPI") << f.caption("LabelStation") << f.caption("Label8A");
    s.tmcRows = tmcRows(*f.form1->GetTmcData());
    const ReceiverStatus& status = f.form1->GetReceiverStatus();
    // A station without a PI code counts as 0 here, so a missing code and a code of 0 compare
    // equal.
    s.status << status.Gnss().CyclesBegun() << qint64(status.Gnss().Signals().size())
             << status.Rds().Pi().value_or(0) << qint64(status.Rds().TotalGroups());
    return s;
}

// Handled data reaches the panes with the next paint, so a test waits for this before it takes a
// picture of the window.
bool painted(const WindowFixture& f) {
    return !f.form1->findChild<PaintCadence*>()->Pending();
}

// Null when the form refuses the file; callers check that before they use the replay. The form
// drops its replay once a port is opened, so the pointer is good only until then.
SessionReplay* openSession(const WindowFixture& f, const QString& path) {
    if (!f.form1->OpenSession(path))
        return nullptr;
    return f.form1->GetReplay();
}

// Home selects the first entry, so the result does not depend on the speed chosen before; two
// steps down give Ten, three give Fastest. Keys also make the box emit its user-driven signals,
// which setting the index in code would not.
void chooseSpeed(const WindowFixture& f, int downs) {
    auto* box = f.control<QComboBox>("SpeedBox");
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// Relies on the replay already running, as it does after opening: it only changes the speed and
// does not press Play. A check that fails in here returns from this helper alone, and the calling
// test goes on, already marked as failed.
void playToTheEnd(const WindowFixture& f) {
    chooseSpeed(f, 3);
    QCOMPARE(f.form1->GetReplay()->Speed(), session::ReplaySpeed::Fastest);
    // Ended and stopped are both awaited, and then the paint, since the last lines can be handled
    // before they are drawn.
    QVERIFY(serveUntil(
        [&] { return f.form1->GetReplay()->Ended() && !f.form1->GetReplay()->Playing(); }, 20000));
    QVERIFY(serveUntil([&] { return painted(f); }, 2000));
}

// Drags the slider's handle to micros and lets go, as a user seeks.
void dragSliderTo(const WindowFixture& f, std::int64_t micros) {
    auto* slider = f.control<QSlider>("SeekSlider");
    // Pressing, moving and releasing in this order emits the slider's signals for a drag; setting
    // its value alone would lack the release.
    slider->setSliderDown(true);
    // The division rounds down to a whole slider step, so the place reached can lie up to one step
    // before micros, not after it.
    slider->setSliderPosition(static_cast<int>(micros / PlayerBar::kSliderStepMicros));
    slider->setSliderDown(false);
    QVERIFY(serveUntil([&] { return !f.form1->GetReplay()->Seeking() && painted(f); }, 20000));
}

void choosePath(QFileDialog& chooser, const QString& path) {
    // This is the object name inside Qt's own dialog; a native file chooser has no such child,
    // hence the check.
    auto* fileName = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY2(fileName, "the chooser has no file name field");
    fileName->setText(path);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(&chooser, "accept");
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Where the next block starts once the chunks up to share of the file have been read.
std::uint64_t blockAfter(const QString& path, double share) {
    std::string error;
    auto reader = session::Reader::Open(path.toStdString(), error);
    session::Chunk chunk;
    // The position is tested before each read, so the result is the first block boundary at or
    // past the share. With 10000 bytes, a share of 0.6 and boundaries at 5900 and 6100, it is
    // 6100. If the chunks run out first, it is where the reader stopped. The file must open as a
    // session.
    while (reader->Position() < reader->FileSize() * share && reader->Next(chunk)) {
    }
    return reader->Position();
}

} // namespace

// The tests share one recording and run in the order of their declaration. The cut-off and seek
// tests need replayed_, which the first replay test fills, so they cannot run without it.
class TestSessionWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Tests read this file but do not change it; the damaged ones are written as copies under
    // other names.
    QString recorded_;
    Shown live_;
    // The full replay's picture, against which partial replays are measured.
    Shown replayed_;

private slots:
    // A simulator session of a few seconds, recorded from the opening of the port, with a
    // command sent and the station retuned on the way.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        recorded_ = dir_.filePath("live.pcapng");
        SimulatorProcess simulator({"--seed", "11", "--start-rds"});
        WindowFixture f(WindowFixture::kPortsAsSet);
        // Counted before the port opens, while the panes hold nothing of the session yet.
        const QList<int> help{int(f.pane("GpsMemo").size()), int(f.pane("TmcMemo").size()),
                              int(f.pane("SendMemo").size())};
        // Asked for before opening, so that the file has the very first bytes; a recording begun
        // later would lack lines that the live window shows.
        f.form1->RecordOnOpen(recorded_);
        f.open();
        QVERIFY(f.form1->GetRecording().Active());
        QVERIFY(f.form1->windowTitle().contains("recording live.pcapng"));
        QVERIFY(serveUntil([&] { return f.caption("Label8A") != "0"; }, 5000));
        f.click("SendButton4");
        // Skips the help lines, so that only text from the session can meet the condition.
        QVERIFY(serveUntil(
            [&] { return f.pane("GpsMemo").mid(help[0]).join('\n').contains("VTG,"); }, 5000));
        f.control<QLineEdit>("EditFreq")->setText("1004");
        f.click("ButtonFreq");
        QVERIFY(serveUntil([&] { return f.caption("LabelPI") == "D3 91"; }, 5000));
        // The condition stays false on purpose: this runs the event loop for the full time and
        // lets more of the new station arrive. Other tests use the same idiom to wait.
        serveUntil([] { return false; }, 1500);
        // Closing the port also ends the recording, which makes the file complete before any test
        // reads it.
        f.click("OpenCloseButton");
        QVERIFY(!f.form1->GetRecording().Active());
        QCOMPARE(f.form1->windowTitle(), QString("Kelvora v0.6"));
        QVERIFY(serveUntil([&] { return painted(f); }, 2000));
        live_ = shown(f, help);
        // These floors keep the later comparisons from passing on empty panes; the two sent lines
        // are the command and the retuning.
        QVERIFY(live_.panes[0].size() > 20);
        QVERIFY(live_.panes[2].size() == 2);
        QVERIFY(!live_.tmcRows.isEmpty());
    }

    void replayAsFastAsPossibleShowsWhatTheLiveWindowShowed() {
        // Has a pseudo-terminal behind it, because the test ends by opening a port on the same
        // window.
        WindowFixture f;
        SessionReplay* replay = openSession(f, recorded_);
        QVERIFY(replay);
        QVERIFY(f.control("PlayerBar")->isVisible());
        QVERIFY(f.form1->windowTitle().contains("replay of live.pcapng (COM1)"));
        // Plain text keeps markup in a recorded file from being rendered.
        QCOMPARE(f.control<QLabel>("SessionAbout")->textFormat(), Qt::PlainText);
        QVERIFY(f.control<QLabel>("RecordedAt")->text().endsWith(" UTC"));
        playToTheEnd(f);
        replayed_ = shown(f);
        QCOMPARE(replayed_.panes, live_.panes);
        QCOMPARE(replayed_.counts, live_.counts);
        QCOMPARE(replayed_.captions, live_.captions);
        QCOMPARE(replayed_.tmcRows, live_.tmcRows);
        QCOMPARE(replayed_.status, live_.status);
        QVERIFY(f.control<QLabel>("ReplayNote")->text().isEmpty());

        // Opening a port ends the replay; the window is a port's again.
        f.form1->OpenCloseButtonClick();
        QVERIFY(f.form1->IsPortOpen());
        QVERIFY(!f.form1->GetReplay());
        QVERIFY(!f.control("PlayerBar")->isVisible());
        QCOMPARE(f.form1->size(), QSize(899, 606));
        QCOMPARE(f.form1->windowTitle(), QString("Kelvora v0.6"));
    }

    // A crash while recording cuts the last block; a damaged block stops the reading there.
    // Either way the replay shows what came before, and says once where the file ends.
    void cutOrDamagedFileReplaysUpToThere_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("cut off") << false;
        QTest::newRow("damaged") << true;
    }
    void cutOrDamagedFileReplaysUpToThere() {
        QFETCH(bool, damaged);
        const QString path = dir_.filePath(damaged ? "damaged.pcapng" : "cut.pcapng");
        QByteArray bytes = fileBytes(recorded_);
        // Far enough in that lines come before the break, and early enough that lines are missing
        // after it.
        const std::uint64_t block = blockAfter(recorded_, 0.6);
        if (damaged) {
            // The length at the block's end no longer matches the one at its start.
            const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + block + 4);
            // A pcapng block has its total length at byte 4 and again in its last four bytes. For
            // a block at 6000 of length 100, this reads 100 at 6004 and writes 104 at 6096. Adding
            // 4 keeps the value a multiple of four, so the mismatch is the only thing wrong.
            qToLittleEndian<quint32>(length + 4, bytes.data() + block + length - 4);
        } else {
            // Leaves the block's type and length in place but not its end, as an interrupted write
            // does.
            bytes.truncate(qsizetype(block) + 20);
        }
        writeFile(path, bytes);

        WindowFixture f(WindowFixture::kPortsAsSet);
        // Set up before the file is opened, because a modal box would otherwise hold up the test.
        auto box = answerNextMessageBox("ErrorDisplay");
        SessionReplay* replay = openSession(f, path);
        // Opening succeeds in both cases; the break is found only when the reading gets there.
        QVERIFY(replay);
        playToTheEnd(f);
        const QString where = QStringLiteral("byte %1").arg(block);
        const QString note = f.control<QLabel>("ReplayNote")->text();
        QVERIFY2(note.contains(where), qPrintable(note));
        if (damaged) {
            QVERIFY(serveUntil([&] { return box->shown; }, 3000));
            QVERIFY2(box->text.contains("is damaged at " + where) && box->text.contains(path),
                     qPrintable(box->text));
        } else {
            // A cut-off file is told in the note alone; the wait gives a late box the time to
            // appear.
            serveUntil([] { return false; }, 200);
            QVERIFY2(!box->shown, qPrintable(box->text));
        }
        const Shown cut = shown(f);
        for (int pane = 0; pane < 3; ++pane) {
            const QStringList& all = replayed_.panes[pane];
            // Each pane must be a beginning of the full replay's. A pane with more lines than the
            // full one fails too, since mid() then returns fewer.
            QCOMPARE(cut.panes[pane], all.mid(0, cut.panes[pane].size()));
        }
        QVERIFY(cut.panes[0].size() + cut.panes[1].size() <
                replayed_.panes[0].size() + replayed_.panes[1].size());

        // Played again from the start, it says nothing more.
        box->answer.reset();
        QTest::mouseClick(f.control<QPushButton>("PlayButton"), Qt::LeftButton);
        QVERIFY(serveUntil([&] { return replay->Ended() && !replay->Playing(); }, 20000));
        serveUntil([] { return false; }, 200);
        // Equal, not doubled: playing from the start has to clear what the first pass left in the
        // panes.
        QCOMPARE(shown(f).panes, cut.panes);
    }

    void fileThatIsNoSessionIsRefusedWithTheReason() {
        const QString path = dir_.filePath("notes.txt");
        writeFile(path, "<b>not</b> a session\n");
        WindowFixture f(WindowFixture::kPortsAsSet);
        // Ctrl+O, as a user would open one.
        f.form1->activateWindow();
        // A shortcut reaches only an active window.
        QVERIFY(QTest::qWaitForWindowActive(f.form1.get()));
        // Both answers are prepared before the key, since the chooser and then the error box open
        // while the key press is being handled.
        auto chooser = answerNext<QFileDialog>(
            "OpenSessionChooser", [&](QFileDialog& dialog) { choosePath(dialog, path); });
        auto box = answerNextMessageBox("ErrorDisplay");
        QTest::keyClick(f.form1.get(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(chooser->seen);
        QVERIFY(box->shown);
        QVERIFY(!f.form1->GetReplay());
        QVERIFY2(box->text.startsWith("Cannot replay " + path + ": not a recorded session"),
                 qPrintable(box->text));
        QVERIFY(!f.control("PlayerBar")->isVisible());
        QCOMPARE(f.form1->windowTitle(), QString("Kelvora v0.6"));
    }

    // A pause stops the feed and the window's clock: nothing ages while it lasts.
    void pauseStopsTheFeedAndTheClock() {
        WindowFixture f(WindowFixture::kPortsAsSet);
        SessionReplay* replay = openSession(f, recorded_);
        QVERIFY(replay);
        // Without a first line, the comparison during the pause would hold for an empty pane.
        QVERIFY(serveUntil([&] { return !f.pane("GpsMemo").isEmpty(); }, 5000));
        auto* play = f.control<QPushButton>("PlayButton");
        QCOMPARE(play->text(), QString("Pause"));
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(play->text(), QString("Play"));
        // Lines handled just before the pause may still be waiting for their paint; the picture is
        // taken after it.
        QVERIFY(serveUntil([&] { return painted(f); }, 2000));
        const QStringList held = f.pane("GpsMemo");
        const std::int64_t at = replay->Position();
        const auto clock = f.form1->GetClock().Now();
        serveUntil([] { return false; }, 600);
        QCOMPARE(f.pane("GpsMemo"), held);
        QCOMPARE(replay->Position(), at);
        QVERIFY(f.form1->GetClock().Now() == clock);

        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(serveUntil([&] { return f.pane("GpsMemo").size() > held.size(); }, 5000));
    }

    // At ten times, the session's time moves ten times as fast as the wall clock's between a
    // click on Play and one on Pause.
    void tenTimesSpeed() {
        WindowFixture f(WindowFixture::kPortsAsSet);
        SessionReplay* replay = openSession(f, recorded_);
        QVERIFY(replay);
        auto* play = f.control<QPushButton>("PlayButton");
        // Paused first, so that no session time passes during the seek and the change of speed,
        // and the position starts at exactly 0.
        QTest::mouseClick(play, Qt::LeftButton);
        dragSliderTo(f, 0);
        QCOMPARE(replay->Position(), 0);
        chooseSpeed(f, 2);
        QCOMPARE(replay->Speed(), session::ReplaySpeed::Ten);
        // The outer timer encloses both clicks and the inner one lies between them, so the true
        // playing time is between the two. With 150000 µs inside and 156000 µs outside, the
        // position must be from 1500000 to 1560000 µs.
        QElapsedTimer outer;
        outer.start();
        QTest::mouseClick(play, Qt::LeftButton);
        QElapsedTimer inner;
        inner.start();
        serveUntil([] { return false; }, 150);
        const qint64 innerMicros = inner.nsecsElapsed() / 1000;
        QTest::mouseClick(play, Qt::LeftButton);
        const qint64 outerMicros = outer.nsecsElapsed() / 1000;
        QVERIFY(!replay->Playing());
        // On a slow machine the wait can outlast the session. With 600000 µs inside and a session
        // of 5000000 µs, the lower bound would be 6000000, which the position cannot reach, so it
        // must equal the duration.
        if (10 * innerMicros >= replay->Duration()) {
            QCOMPARE(replay->Position(), replay->Duration());
            return;
        }
        QVERIFY2(replay->Position() >= 10 * innerMicros && replay->Position() <= 10 * outerMicros,
                 qPrintable(QStringLiteral("%1 µs of session in %2 to %3 µs")
                                .arg(replay->Position())
                                .arg(innerMicros)
                                .arg(outerMicros)));
    }

    void seekBackGivesWhatAStraightPlayToThereGives() {
        WindowFixture back(WindowFixture::kPortsAsSet);
        QVERIFY(openSession(back, recorded_));
        playToTheEnd(back);
        const std::int64_t target = back.form1->GetReplay()->Duration() / 2;
        dragSliderTo(back, target);
        const std::int64_t reached = back.form1->GetReplay()->Position();
        // The range allows for the slider's rounding down to a whole step.
        QVERIFY(reached >= target - PlayerBar::kSliderStepMicros && reached <= target);

        WindowFixture straight(WindowFixture::kPortsAsSet);
        QVERIFY(openSession(straight, recorded_));
        // Paused right after opening, so that it goes to the target by one seek forward and stays
        // there.
        QTest::mouseClick(straight.control<QPushButton>("PlayButton"), Qt::LeftButton);
        dragSliderTo(straight, target);
        QCOMPARE(straight.form1->GetReplay()->Position(), reached);

        const Shown there = shown(back);
        QCOMPARE(there, shown(straight));
        // Shows that the seek back really removed later lines; otherwise two full windows would
        // compare equal as well.
        QVERIFY(there.panes[0].size() < replayed_.panes[0].size());
        QVERIFY(!there.panes[0].isEmpty());
    }

    // Record Session… in a pane's menu records both directions until Stop Recording.
    void recordsBothDirectionsFromAPaneMenu() {
        WindowFixture f;
        const QString path = dir_.filePath("menu.pcapng");
        // Held until the end of the test, because the action found in it belongs to the menu.
        std::unique_ptr<QMenu> menu(f.control<LogPane>("GpsMemo")->CreateContextMenu());
        QAction* record = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "Record Session…")
                record = action;
        QVERIFY(record);
        QVERIFY(!record->isEnabled());
        f.open();
        QVERIFY(record->isEnabled());
        auto chooser = answerNext<QFileDialog>(
            "RecordSessionChooser", [&](QFileDialog& dialog) { choosePath(dialog, path); });
        record->trigger();
        QVERIFY(chooser->seen);
        QVERIFY(f.form1->GetRecording().Active());
        QCOMPARE(record->text(), QString("Stop Recording"));
        f.pty.write("$GPGGA,1*00\r\n");
        QVERIFY(serveUntil([&] { return f.pane("GpsMemo").last() == "$GPGGA,1*00"; }, 3000));
        f.click("SendButton1");
        // Reading the command back at the far end makes sure it was sent before the recording
        // stops.
        QCOMPARE(f.pty.read(5), QByteArray("\xFF\x56\x78\x78\x56"));
        record->trigger();
        QVERIFY(!f.form1->GetRecording().Active());
        QCOMPARE(record->text(), QString("Record Session…"));

        std::string error;
        auto reader = session::Reader::Open(path.toStdString(), error);
        QVERIFY2(reader, error.c_str());
        QCOMPARE(reader->Info().Port, std::string("COM1"));
        QCOMPARE(reader->Info().Device, f.pty.slavePath());
        QCOMPARE(reader->Info().BaudRate, 38400u);
        QCOMPARE(reader->Info().LineSettings, std::string("8N1, no flow control"));
        QCOMPARE(reader->Info().Program, std::string("Kelvora " KELVORA_VERSION));
        QByteArray received, sent;
        session::Chunk chunk;
        // A line or command may be spread over several chunks, so the bytes are joined by
        // direction before they are compared.
        while (reader->Next(chunk))
            (chunk.Dir == session::Direction::Received ? received : sent)
                .append(reinterpret_cast<const char*>(chunk.Bytes.data()),
                        qsizetype(chunk.Bytes.size()));
        // Next() also returns false at a break in the file; only this status tells a proper end
        // from one.
        QCOMPARE(reader->Status(), session::Reader::End::Complete);
        QCOMPARE(received, QByteArray("$GPGGA,1*00\r\n"));
        QCOMPARE(sent, QByteArray("\xFF\x56\x78\x78\x56"));
    }

    void recordingIntoAFifoIsRefused() {
        WindowFixture f;
        f.open();
        const QString fifo = dir_.filePath("fifo");
        // Opening a FIFO for writing waits until somebody reads from it, and nobody does here, so
        // an attempt to record into it could block the window.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        auto box = answerNextMessageBox("ErrorDisplay");
        QVERIFY(!f.form1->StartRecording(fifo));
        QVERIFY(box->shown);
        QVERIFY2(box->text.startsWith("Cannot record the session into " + fifo + ": "),
                 qPrintable(box->text));
        QVERIFY(!f.form1->GetRecording().Active());
        QVERIFY(f.form1->IsPortOpen());
    }

    // A file size limit stands for a full disk: the recording stops, says so once, and the
    // port goes on; what was written replays.
    void recordingStopsOnceWhenWritingFails() {
        WindowFixture f;
        f.open();
        const QString path = dir_.filePath("limited.pcapng");
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // By default this signal ends the process. Ignored, it lets the write past the limit fail
        // with an error that the recording can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        // Only the soft limit is lowered, so it can be raised again without privileges. It holds
        // for the whole process.
        limit.rlim_cur = 16 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        auto box = answerNextMessageBox("ErrorDisplay");
        // Kept in a variable and checked later: a QVERIFY failing here would return with the limit
        // and the ignored signal still in force for the tests that follow.
        const bool started = f.form1->StartRecording(path);
        const QByteArray lines =
            QByteArray("$GPTXT,01,01,02,a line of some length to fill the file*00\r\n")
                .repeated(30);
        // In rounds, so that the window reads while the pseudo-terminal fills.
        for (int round = 0; started && round < 20; ++round) {
            // A round is 30 lines of 59 bytes, 1770 in all, so the received bytes alone pass the
            // 16384 of the limit in the tenth of the twenty rounds.
            f.pty.write(lines);
            serveUntil([] { return false; }, 30);
        }
        const bool said = serveUntil([&] { return box->shown; }, 5000);
        ::setrlimit(RLIMIT_FSIZE, &before);
        // Limit and signal are restored before the first check that could leave the test.
        std::signal(SIGXFSZ, previous);
        QVERIFY(started);
        QVERIFY(said);
        QVERIFY2(box->text.startsWith("Recording the session into " + path + " stopped: "),
                 qPrintable(box->text));
        QVERIFY(!f.form1->GetRecording().Active());
        QVERIFY(f.form1->IsPortOpen());
        QCOMPARE(f.form1->windowTitle(), QString("Kelvora v0.6"));

        WindowFixture replay(WindowFixture::kPortsAsSet);
        // The file ends where writing failed, and must still open and show the lines before that.
        QVERIFY(openSession(replay, path));
        playToTheEnd(replay);
        QVERIFY(!replay.pane("GpsMemo").isEmpty());
    }
};

KELVORA_TEST_MAIN(TestSessionWindow)
#include "tst_session_window.moc"
