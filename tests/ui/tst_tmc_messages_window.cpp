// The decoded TMC messages: fed from the main window's receive path, and shown in their window
// through its data (rows, order, filter, copy text, what replaced and cancelled what).

#include "tmc_groups.h"
#include "tmc_messages_window.h"
#include "window_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QTableWidget>

using namespace kelvora;
using namespace kelvora::test;

namespace {

// The directory is compiled in through a macro, so the tests find the sample lists whatever
// directory they are started from.
const QString kSample = KELVORA_SAMPLE_DIR;

// One receiver frame carrying a group 8A of station D3 92: 0x3F, blocks A to D, 0x3F.
QByteArray frame(const TmcGroup& group) {
    // Block A is not taken from the group: its two bytes are always D3 92. The other blocks follow
    // high byte first, so 0x1234 goes out as 0x12, 0x34, and a frame is 3 + 6 + 1 = 10 bytes.
    QByteArray bytes("\x3f\xd3\x92", 3);
    for (quint16 block : {group.b, group.c, group.d})
        bytes.append(static_cast<char>(block >> 8)).append(static_cast<char>(block & 0xFF));
    return bytes.append('\x3f');
}

// Returns the texts from the top row down, so a comparison with a list checks the order as well as
// the content. Rows hidden by the filter are left out unless shownOnly is false. Each row read
// must have an item in that column, as the pointer is not tested.
QStringList column(const QTableWidget* table, int column, bool shownOnly = true) {
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        if (!shownOnly || !table->isRowHidden(row))
            cells << table->item(row, column)->text();
    return cells;
}

// The samples' lists and a decoding worded by them, fed group by group.
struct Decoding {
    // A constructor cannot use QVERIFY, which needs a test function to return from, so a list that
    // fails to load ends the whole run. The wording gets a pointer into this object's own
    // locations: a Decoding must therefore stay where it was built, and locations is declared
    // before decoding to outlive it.
    Decoding() {
        LoadNotes notes;
        locations = LocationTable::Load((kSample + "/locations").toStdString(), notes);
        if (!locations)
            qFatal("%s", notes.error.c_str());
        decoding.SetWording({events.Get(), &*locations});
    }
    // The time moves on after each group, so at ends one kGroupInterval later than the last group
    // fed. Calls continue from there, which keeps reception times rising across them.
    void feed(const std::vector<TmcGroup>& groups) {
        for (const TmcGroup& group : groups) {
            decoding.FeedGroup({0xD392, group.b, group.c, group.d}, rds, at);
            at += kGroupInterval;
        }
    }
    // The code has to be in the sample list, since the result of Find is used unchecked.
    QString name(std::uint16_t code) const {
        return QString::fromStdString(locations->Find(code)->firstName);
    }

    SampleEvents events;
    std::optional<LocationTable> locations;
    rds::Model rds;
    TmcDecoding decoding;
    TmcDecoding::TimePoint at = TmcDecoding::Clock::now();
};

} // namespace

// The first and last tests go through the main window; the two between them build a
// TmcMessagesWindow directly on a Decoding, which lets them choose the times. Each test makes its
// own objects, so none depends on another having run.
class TestTmcMessagesWindow : public QObject {
    Q_OBJECT
private slots:
    void receivePathFeedsTheDecoderAndOpeningResetsIt();
    void listsMessagesByRoadWithTheirOutcomes();
    void filterAndCopy();
    void openedFromTheDataWindowAndThePaneMenus();
};

void TestTmcMessagesWindow::receivePathFeedsTheDecoderAndOpeningResetsIt() {
    WindowFixture fixture;
    fixture.open();
    // This reference is read again after the port is closed and reopened, so the decoding has to
    // be emptied in place and not exchanged for another object.
    const TmcDecoding& tmc = fixture.form1->GetReceiverStatus().Tmc();
    // A multi-group message (length 4 km) and a single-group one, as the receiver frames them.
    QByteArray bytes;
    for (const TmcGroup& group : MultiGroup(3, 12002, false, 1, 101, {{2, 4}}))
        bytes += frame(group);
    bytes += frame(SingleGroup(12010, true, 0, 201, 2));
    fixture.pty.write(bytes);
    // The bytes arrive through the pseudo-terminal while events are served, hence the wait. Two
    // frames make the multi-group message and one the other: three groups, two messages.
    QVERIFY(serveUntil([&] { return tmc.Decoder().Messages().size() == 2; }, 3000));
    QCOMPARE(tmc.Decoder().Counts().groups, 3u);
    // Beside the table, which keeps its own reading.
    QVERIFY(fixture.waitForLines("TmcMemo", 3));
    QCOMPARE(fixture.form1->GetTmcData()->GetCount(), 2);

    // The port is open here, so this click closes it.
    fixture.click("OpenCloseButton");
    QCOMPARE(tmc.Decoder().Messages().size(), std::size_t{2}); // closing keeps them
    fixture.open();
    QCOMPARE(tmc.Decoder().Messages().size(), std::size_t{0});
    QCOMPARE(tmc.Decoder().Counts().groups, 0u);
}

void TestTmcMessagesWindow::listsMessagesByRoadWithTheirOutcomes() {
    // The window shows messages fed after it was built, so it reads this decoding and not a copy.
    // Declaring d and the clock first makes them outlive the window.
    Decoding d;
    const WindowClock liveClock;
    TmcMessagesWindow window(d.decoding, liveClock);
    // Along the road: 12001, 12002, 12003; sent in another order.
    d.feed(MultiGroup(1, 12003, false, 0, 2, {{4, 4}, {2, 4}, {3, 12}}));
    d.feed({SingleGroup(12001, false, 0, 201, 1)});
    std::vector<TmcGroup> lossy = MultiGroup(2, 12002, false, 0, 701, {{9, 401}, {10, 12020}});
    // The first group stays, so the message still has its location and event; the gap after it is
    // what makes the message incomplete.
    lossy.erase(lossy.begin() + 1);
    d.feed(lossy);
    // Replaced: the same location, direction and update class (1); then cancelled: 12001.
    d.feed({SingleGroup(12003, false, 0, 101, 1), SingleGroup(12001, false, 0, 2047, 0)});
    window.Refresh(d.at);

    const auto* messages = window.findChild<QTableWidget*>("TmcMessageTable");
    // Three locations were sent, but the cancellation took 12001 away. 12002 stands above 12003
    // although 12003 was sent first.
    const QStringList locations = column(messages, TmcMessagesWindow::LocationColumn);
    QCOMPARE(locations.size(), 2);
    QVERIFY2(locations[0].contains(d.name(12002)), qPrintable(locations[0]));
    QVERIFY2(locations[1].contains(d.name(12003)), qPrintable(locations[1]));
    QCOMPARE(column(messages, TmcMessagesWindow::EventsColumn),
             (QStringList{"roadworks", "stationary traffic"}));
    // The second row is the message that replaced the multi-group one at 12003, so nothing of the
    // older message's group count may remain.
    const QStringList groups = column(messages, TmcMessagesWindow::GroupsColumn);
    QVERIFY2(groups[0].contains("incomplete"), qPrintable(groups[0]));
    QCOMPARE(groups[1], QString("single group"));
    QCOMPARE(column(messages, TmcMessagesWindow::UpdateClassColumn),
             (QStringList{"roadworks (11)", "level of service (1)"}));
    // Italics mark the row of the incomplete message.
    QVERIFY(messages->item(0, 0)->font().italic());
    QVERIFY(!messages->item(1, 0)->font().italic());

    const auto* outcomes = window.findChild<QTableWidget*>("TmcOutcomeTable");
    // The latest outcome is on top: the cancellation was fed after the replacement.
    QCOMPARE(column(outcomes, TmcMessagesWindow::OutcomeColumn),
             (QStringList{"cancelled by", "replaced by"}));
    const QStringList old = column(outcomes, TmcMessagesWindow::OldColumn);
    const QStringList by = column(outcomes, TmcMessagesWindow::ByColumn);
    QVERIFY2(old[0].contains("accident") && by[0].contains("message cancelled"),
             qPrintable(old[0] + " / " + by[0]));
    // The replaced message in words, its labels too.
    QVERIFY2(old[1].contains("queuing traffic (with average speeds") &&
                 old[1].contains("length 4 km") && old[1].contains("speed limit 60 km/h"),
             qPrintable(old[1]));
    QVERIFY2(by[1].contains("stationary traffic"), qPrintable(by[1]));

    // Ages follow the time; the rows stay until the decoding changes.
    window.Refresh(d.at + std::chrono::seconds(75));
    // The message at 12003 came two groups before d.at, so its real age is 75 s plus two
    // intervals, and whole seconds are shown.
    QCOMPARE(column(messages, TmcMessagesWindow::AgeColumn)[1], QString("1 min 15 s"));
    // Feeding alone does not touch the table. It keeps its 2 rows until the next Refresh, which
    // finds the third message.
    d.feed({SingleGroup(12030, false, 0, 108, 1)});
    QCOMPARE(messages->rowCount(), 2);
    window.Refresh(d.at);
    QCOMPARE(messages->rowCount(), 3);
}

void TestTmcMessagesWindow::filterAndCopy() {
    Decoding d;
    const WindowClock liveClock;
    TmcMessagesWindow window(d.decoding, liveClock);
    d.feed({SingleGroup(12001, false, 0, 201, 1), SingleGroup(12005, false, 0, 101, 1),
            SingleGroup(12001, false, 0, 2047, 0)});
    // The accident at 12001 is sent again after its cancellation, so it is both a current message
    // and an old one in the outcomes. One filter word can then be checked on both tables.
    d.feed({SingleGroup(12001, false, 0, 201, 1)});
    window.Refresh(d.at);
    auto* messages = window.findChild<QTableWidget*>("TmcMessageTable");
    const auto* outcomes = window.findChild<QTableWidget*>("TmcOutcomeTable");
    auto* filter = window.findChild<QLineEdit*>("TmcFilter");

    // Without a selection every shown row, one line each, every field in it.
    const QStringList all = window.CopyText(d.at).split('\n');
    // The current messages at 12001 and 12005 give the two lines; the cancelled one adds none.
    QCOMPARE(all.size(), 2);
    QVERIFY2(all[0].contains("accident") && all[0].contains("urgency urgent") &&
                 all[0].contains("single group") && all[0].contains("received 0 s ago"),
             qPrintable(all[0]));

    // Capitals against "accident" in the cells show that the filter ignores case.
    filter->setText("ACCIDENT");
    QCOMPARE(column(messages, TmcMessagesWindow::EventsColumn), QStringList{"accident"});
    QCOMPARE(column(outcomes, TmcMessagesWindow::OutcomeColumn), QStringList{"cancelled by"});
    // With nothing selected the copy follows the filter. The same d.at is passed as before, so the
    // age in the text cannot differ.
    QCOMPARE(window.CopyText(d.at), all[0]);
    // The filter holds when the rows are rebuilt.
    d.feed({SingleGroup(12006, false, 0, 115, 1)});
    window.Refresh(d.at);
    QCOMPARE(column(messages, TmcMessagesWindow::EventsColumn), QStringList{"accident"});

    filter->clear();
    // The message at 12006, hidden when it came in, appears once the filter is empty, as row 2
    // after 12001 and 12005.
    QCOMPARE(column(messages, TmcMessagesWindow::EventsColumn).size(), 3);
    messages->selectRow(2);
    QVERIFY2(window.CopyText(d.at).contains("slow traffic") &&
                 !window.CopyText(d.at).contains('\n'),
             qPrintable(window.CopyText(d.at)));
    // Ctrl+C in the table copies the selected rows, not the current cell.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    messages->setFocus();
    QTest::keyClick(messages, Qt::Key_C, Qt::ControlModifier);
    // A key press carries no time of its own, so the expected text is made for the present moment
    // and not for d.at.
    QCOMPARE(QApplication::clipboard()->text(), window.CopyText(TmcDecoding::Clock::now()));
}

void TestTmcMessagesWindow::openedFromTheDataWindowAndThePaneMenus() {
    WindowFixture fixture;
    auto* action = fixture.form1->findChild<QAction*>("TmcMessagesAction");
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    for (const char* pane : {"SendMemo", "TmcMemo", "GpsMemo"}) {
        // The menu is the caller's to delete, while the action in it belongs elsewhere and is used
        // again below. All three panes must offer this same object, not a look-alike.
        std::unique_ptr<QMenu> menu(fixture.control<LogPane>(pane)->CreateContextMenu());
        QVERIFY2(menu->actions().contains(action), pane);
    }
    {
        const ExpectDialog grid("Form2");
        // The inner click is queued before Button1 is pressed, so that it runs from the event loop
        // turning while Form2 is up. The checks after this block expect it to have happened
        // already.
        QTimer::singleShot(0, fixture.form2, [&] {
            fixture.form2->findChild<QPushButton*>("DecodedButton")->click();
        });
        fixture.click("Button1");
    }
    QVERIFY(!fixture.form2->isVisible());
    auto* window = fixture.form1->findChild<TmcMessagesWindow*>("TmcMessagesWindow");
    QVERIFY(window && window->isVisible());
    window->close();
    // Closing only hides the window: the pointer stays valid, and the action shows the same window
    // again instead of creating a second one.
    action->trigger();
    QVERIFY(window->isVisible());
    QCOMPARE(fixture.form1->findChildren<TmcMessagesWindow*>().size(), 1);
}

KELVORA_TEST_MAIN(TestTmcMessagesWindow)
#include "tst_tmc_messages_window.moc"
