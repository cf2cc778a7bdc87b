// The command buttons and the frequency field of the main window, with a pseudo-terminal as
// the receiver: what goes on the wire, what SendMemo logs, and how the frequency field is
// kept in range.

#include "window_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using kelvora::test::answerNextMessageBox;
using kelvora::test::WindowFixture;

namespace {

// The log line of bytes written in full: "Tx n/n:  " and each byte's digits and a blank.
QString sentLine(const QByteArray& bytes) {
    // One arg() call fills both %1 markers, so five bytes give "Tx 5/5:  ".
    QString line = QStringLiteral("Tx %1/%1:  ").arg(bytes.size());
    // toHex() gives two digits even for small values, so 0x0A becomes "0A ". The blank after the
    // last byte stays and is part of the expected line.
    for (char byte : bytes)
        line += QString::fromLatin1(QByteArray(1, byte).toHex().toUpper()) + u' ';
    return line;
}

// Bytes as blank-separated hex pairs, so that a failing comparison shows every byte.
QByteArray hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toUpper();
}

// Finds one of the two step buttons by the direction of its arrow, searching all descendants of
// UpDownFreq.
QToolButton* arrow(const WindowFixture& fixture, Qt::ArrowType type) {
    for (auto* button : fixture.control<>("UpDownFreq")->findChildren<QToolButton*>()) {
        if (button->arrowType() == type)
            return button;
    }
    // Ends the program, so callers can click the result without testing for null.
    qFatal("UpDownFreq has no such arrow");
}

} // namespace

// Each test builds a fresh WindowFixture, acts on the form's controls or handlers, and compares
// three places: the bytes that arrive at the pseudo-terminal, the lines of SendMemo and the text
// of the field. Nothing carries over from one row to the next.
class TestCommandsWindow : public QObject {
    Q_OBJECT

private slots:
    void defaultsGoOnTheWire_data();
    void defaultsGoOnTheWire();
    void editedFieldsGoOnTheWire_data();
    void editedFieldsGoOnTheWire();
    void leavingFrequencyFieldClamps_data();
    void leavingFrequencyFieldClamps();
    void setFreqRejectsNonNumber();
    void spinButtonSteps_data();
    void spinButtonSteps();
    void closedPortSendsNothing_data();
    void closedPortSendsNothing();
};

// The log lines are spelled out here rather than built with sentLine(), so these rows pin the log
// format itself.
void TestCommandsWindow::defaultsGoOnTheWire_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("Send 01") << "SendButton1" << QByteArray::fromHex("FF56787856")
                             << "Tx 5/5:  FF 56 78 78 56 ";
    QTest::newRow("Send 02") << "SendButton2" << QByteArray::fromHex("FF46007846")
                             << "Tx 5/5:  FF 46 00 78 46 ";
    QTest::newRow("Send HEX") << "SendButton3" << QByteArray::fromHex("FF53787853")
                              << "Tx 5/5:  FF 53 78 78 53 ";
    QTest::newRow("Send NMEA") << "SendButton4" << QByteArray("$PSRF103,05,00,01,01*20\r\n")
                               << "Tx 25/25:  24 50 53 52 46 31 30 33 2C 30 35 2C 30 30 2C 30 "
                                  "31 2C 30 31 2A 32 30 0D 0A ";
    // The fourth digit pair carries the frequency as its distance from 875: 0x69 is 105, and 875 +
    // 105 = 980, the value the field starts with.
    QTest::newRow("Set Freq.") << "ButtonFreq" << QByteArray::fromHex("FF46697846")
                               << "Tx 5/5:  FF 46 69 78 46 ";
}

void TestCommandsWindow::defaultsGoOnTheWire() {
    QFETCH(QString, button);
    QFETCH(QByteArray, wire);
    QFETCH(QString, logLine);

    WindowFixture fixture;
    fixture.open();
    // Taken after the port is open, so that only lines added by the click count as new.
    const QStringList before = fixture.pane("SendMemo");

    fixture.click(button.toLatin1().constData());

    QCOMPARE(hex(fixture.pty.read(wire.size())), hex(wire));
    // The read above takes just the expected number of bytes; one byte too many on the wire would
    // turn up here.
    QCOMPARE(hex(fixture.pty.read(1, 100)), QByteArray());
    const QStringList after = fixture.pane("SendMemo");
    QCOMPARE(after.size(), before.size() + 1);
    // Together with the size check this shows that the click appended one line and left the
    // earlier ones as they were.
    QCOMPARE(after.mid(0, before.size()), before);
    QCOMPARE(after.last(), logLine);
}

void TestCommandsWindow::editedFieldsGoOnTheWire_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("fieldAfter");

    // The pairs come from the joined text F56787856; its odd last digit gives no byte.
    QTest::newRow("one digit in Edit11")
        << "Edit11"
        << "F"
        << "SendButton1" << QByteArray::fromHex("F567878500") << "F";

    // 150 different values make 300 digits. The button sends the first 100 bytes, 00 to 63 in hex,
    // while the field keeps all its digits. Since no value repeats, a shifted or wrongly cut
    // command shows in the comparison.
    QByteArray counting;
    for (int i = 0; i < 150; ++i)
        counting.append(char(i));
    const QString digits = QString::fromLatin1(counting.toHex().toUpper());
    QTest::newRow("300 digits in Edit31")
        << "Edit31" << digits << "SendButton3" << counting.left(100) << digits;

    // The lower limit gives 875 - 875 = 00, the upper one in the next row 1080 - 875 = 205 = CD.
    QTest::newRow("Set Freq. 875") << "EditFreq"
                                   << "875"
                                   << "ButtonFreq" << QByteArray::fromHex("FF46007846") << "875";
    QTest::newRow("Set Freq. 1080") << "EditFreq"
                                    << "1080"
                                    << "ButtonFreq" << QByteArray::fromHex("FF46CD7846") << "1080";
    // Typed without the field ever losing the focus: the click clamps it.
    QTest::newRow("Set Freq. 1200 typed")
        << "EditFreq"
        << "1200"
        << "ButtonFreq" << QByteArray::fromHex("FF46CD7846") << "1080";
}

void TestCommandsWindow::editedFieldsGoOnTheWire() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(QByteArray, wire);
    QFETCH(QString, fieldAfter);

    WindowFixture fixture;
    fixture.open();
    auto* edit = fixture.control<QLineEdit>(field.toLatin1().constData());
    edit->setText(text);
    // setText() moves no focus. This makes sure that a clamped value can only come from the click,
    // not from leaving the field.
    QVERIFY(!edit->hasFocus());
    const qsizetype linesBefore = fixture.pane("SendMemo").size();

    // An error box here would fail the test through the dialog guard.
    fixture.click(button.toLatin1().constData());

    QCOMPARE(hex(fixture.pty.read(wire.size())), hex(wire));
    QCOMPARE(hex(fixture.pty.read(1, 100)), QByteArray());
    const QStringList after = fixture.pane("SendMemo");
    QCOMPARE(after.size(), linesBefore + 1);
    QCOMPARE(after.last(), sentLine(wire));
    QCOMPARE(edit->text(), fieldAfter);
}

// An empty error means that no message box may appear. A number outside 875 to 1080 is replaced by
// the nearer limit, while " 980" counts as in range and keeps its blank, and text that is no
// number stays as typed.
void TestCommandsWindow::leavingFrequencyFieldClamps_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("error");

    QTest::newRow("870") << "870"
                         << "875" << QString();
    QTest::newRow("1200") << "1200"
                          << "1080" << QString();
    QTest::newRow("980") << "980"
                         << "980" << QString();
    QTest::newRow("leading blank") << " 980"
                                   << " 980" << QString();
    QTest::newRow("abc") << "abc"
                         << "abc" << QString::fromUtf8("'abc' ist kein gültiger Integerwert.");
}

// The real focus change: the field gets the focus in the active window, then another edit
// takes it.
void TestCommandsWindow::leavingFrequencyFieldClamps() {
    QFETCH(QString, typed);
    QFETCH(QString, textAfter);
    QFETCH(QString, error);

    WindowFixture fixture;
    fixture.form1->activateWindow();
    // A widget has the keyboard focus only while its window is active, so the focus checks below
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(fixture.form1.get()));
    auto* editFreq = fixture.control<QLineEdit>("EditFreq");
    editFreq->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(editFreq->hasFocus());
    editFreq->setText(typed);

    if (error.isEmpty()) {
        // A box here would fail the test through the dialog guard.
        fixture.control<QLineEdit>("Edit31")->setFocus(Qt::TabFocusReason);
    } else {
        // Must be set up before the focus moves: the box opens and is answered while setFocus()
        // runs, and the result is checked straight after it.
        auto seen = answerNextMessageBox("ErrorDisplay");
        fixture.control<QLineEdit>("Edit31")->setFocus(Qt::TabFocusReason);
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QStringLiteral("Kelvora"));
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->text, error);
    }
    QVERIFY(!editFreq->hasFocus());
    QCOMPARE(editFreq->text(), textAfter);
}

// A text that is no number stops the command altogether: one error box, no byte on the wire, no
// log line, and the field left for the user to correct.
void TestCommandsWindow::setFreqRejectsNonNumber() {
    WindowFixture fixture;
    fixture.open();
    auto* editFreq = fixture.control<QLineEdit>("EditFreq");
    editFreq->setText("abc");
    const QStringList before = fixture.pane("SendMemo");

    // Armed before the click, because the box appears while the click is being handled.
    auto seen = answerNextMessageBox("ErrorDisplay");
    fixture.click("ButtonFreq");

    QVERIFY(seen->shown);
    QCOMPARE(seen->title, QStringLiteral("Kelvora"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->text, QString::fromUtf8("'abc' ist kein gültiger Integerwert."));
    QCOMPARE(hex(fixture.pty.read(1, 100)), QByteArray());
    QCOMPARE(fixture.pane("SendMemo"), before);
    QCOMPARE(editFreq->text(), QStringLiteral("abc"));
}

void TestCommandsWindow::spinButtonSteps_data() {
    QTest::addColumn<QString>("earlierText"); // stepped up once first, unless empty
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("arrowType");
    QTest::addColumn<QString>("textAfter");

    QTest::newRow("up from 980") << QString() << "980" << int(Qt::UpArrow) << "981";
    QTest::newRow("down from 980") << QString() << "980" << int(Qt::DownArrow) << "979";
    // At either limit a step outwards leaves the value unchanged; it does not wrap round to the
    // other end.
    QTest::newRow("down at 875") << QString() << "875" << int(Qt::DownArrow) << "875";
    QTest::newRow("up at 1080") << QString() << "1080" << int(Qt::UpArrow) << "1080";
    // The earlier step leaves the position at 1001, away from its start at 980.
    QTest::newRow("up from abc") << "1000"
                                 << "abc" << int(Qt::UpArrow) << "1002";
}

// A step starts from the number in the field, or from the last position when the text is no
// number. With 1000 the first click leaves 1001; "abc" then replaces the text but not the
// position, and the second click gives 1002.
void TestCommandsWindow::spinButtonSteps() {
    QFETCH(QString, earlierText);
    QFETCH(QString, text);
    QFETCH(int, arrowType);
    QFETCH(QString, textAfter);

    WindowFixture fixture;
    auto* editFreq = fixture.control<QLineEdit>("EditFreq");
    if (!earlierText.isEmpty()) {
        editFreq->setText(earlierText);
        QTest::mouseClick(arrow(fixture, Qt::UpArrow), Qt::LeftButton);
    }
    editFreq->setText(text);

    QTest::mouseClick(arrow(fixture, Qt::ArrowType(arrowType)), Qt::LeftButton);

    QCOMPARE(editFreq->text(), textAfter);
}

void TestCommandsWindow::closedPortSendsNothing_data() {
    QTest::addColumn<bool>("openedBefore");

    QTest::newRow("never opened") << false;
    // Covers what an earlier connection might leave behind, which the first row cannot show.
    QTest::newRow("opened and closed") << true;
}

// The buttons are disabled while the port is closed, so the handlers are called directly.
void TestCommandsWindow::closedPortSendsNothing() {
    QFETCH(bool, openedBefore);

    WindowFixture fixture;
    if (openedBefore) {
        fixture.open();
        // The same handler opens and closes, so on an open port this call closes it; the check
        // after it confirms that.
        fixture.form1->OpenCloseButtonClick();
        QVERIFY(!fixture.form1->IsPortOpen());
    }
    const QStringList before = fixture.pane("SendMemo");

    fixture.form1->SendButton1Click();
    fixture.form1->SendButton2Click();
    fixture.form1->SendButton3Click();
    fixture.form1->SendButton4Click();
    fixture.form1->ButtonFreqClick();

    // Log and wire are checked separately, as a handler could write a line without sending, or
    // send without a line.
    QCOMPARE(fixture.pane("SendMemo"), before);
    QCOMPARE(hex(fixture.pty.read(1, 100)), QByteArray());
}

KELVORA_TEST_MAIN(TestCommandsWindow)
#include "tst_commands_window.moc"
