#include "error_display.h"
#include "nmea_text.h"
#include "window_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QScrollBar>
#include <map>
#include <sys/file.h>

using namespace kelvora;
using namespace kelvora::test;

namespace {

const QStringList kCommandButtons{"SendButton1", "SendButton2",    "SendButton3",
                                  "SendButton4", "SettingsButton", "ButtonFreq"};

const char* const kPanes[] = {"SendMemo", "TmcMemo", "GpsMemo"};

const char* const kStatisticsLabels[] = {"GGAlabel", "GSAlabel", "GSVlabel", "RMClabel", "VTGlabel",
                                         "GGAerror", "GSAerror", "GSVerror", "RMCerror", "VTGerror",
                                         "GGArate",  "GSArate",  "GSVrate",  "RMCrate",  "VTGrate"};

void verifyPortState(const WindowFixture& f, bool open) {
    QCOMPARE(f.form1->IsPortOpen(), open);
    QCOMPARE(f.control<QPushButton>("OpenCloseButton")->text(), open ? "Close" : "Open");
    for (const QString& name : kCommandButtons)
        QVERIFY2(f.control<QPushButton>(qPrintable(name))->isEnabled() == open, qPrintable(name));
    QCOMPARE(f.control("ComboBox1")->isEnabled(), !open);
    QCOMPARE(f.form1->findChild<QTimer*>("GpsTimer")->isActive(), open);
    QCOMPARE(f.form1->GetReadThread() != nullptr, open);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startsClosedWithItsDefaults() {
        WindowFixture f;
        QCOMPARE(f.form1->objectName(), QString("Form1"));
        QCOMPARE(f.form1->windowTitle(), QString("Kelvora v0.6"));
        QCOMPARE(f.form1->size(), QSize(899, 606));
        QCOMPARE(f.form1->minimumSize(), f.form1->maximumSize());
        Qt::WindowFlags flags = f.form1->windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint) && !(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);

        verifyPortState(f, false);
        QCOMPARE(f.control<QComboBox>("ComboBox1")->currentText(), QString("COM1"));
        for (const char* name : kStatisticsLabels)
            QCOMPARE(f.caption(name), QString("0"));
        QCOMPARE(f.caption("Label8A"), QString("0"));
        QCOMPARE(f.caption("LabelPI"), QString("unknown"));
        QCOMPARE(f.caption("LabelStation"), QString("unknown"));
        QCOMPARE(f.caption("Label12"), QString("+++ USE AT YOUR OWN RISK!!!  +++"));
        auto* timer = f.form1->findChild<QTimer*>("GpsTimer");
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), 5000);
        QCOMPARE(f.control<QLineEdit>("Edit41")->text(), QString("$PSRF103,05,00,01,01"));
        QCOMPARE(f.control<QLineEdit>("EditFreq")->text(), QString("980"));
    }

    void helpTexts_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("first");
        QTest::newRow("commands") << "SendMemo" << 33
                                  << "In dieser Textbox werden alle Befehle angezeigt,";
        QTest::newRow("frames") << "TmcMemo" << 40 << "In dieser Textbox werden alle Antworten des";
        QTest::newRow("sentences")
            << "GpsMemo" << 45 << "In dieser Textbox werden alle NMEA-Datensätze";
    }
    void helpTexts() {
        QFETCH(QString, pane);
        QFETCH(int, lines);
        QFETCH(QString, first);
        WindowFixture f;
        QStringList text = f.pane(qPrintable(pane));
        QCOMPARE(text.size(), lines);
        QCOMPARE(text.first(), first);
        QCOMPARE(text[lines - 2], QString(40, u'='));
        QCOMPARE(text[lines - 1], QString());

        // Every line must be readable without scrolling sideways.
        auto* memo = f.control<LogPane>(qPrintable(pane));
        QFontMetrics metrics(memo->font());
        int room = memo->viewport()->width() - 2 * LogPane::kMargin;
        for (const QString& line : text)
            QVERIFY2(metrics.horizontalAdvance(line) <= room,
                     qPrintable(QString("%1 > %2: %3")
                                    .arg(metrics.horizontalAdvance(line))
                                    .arg(room)
                                    .arg(line)));
    }

    void controlsSitAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("SendMemo") << "SendMemo" << QRect(16, 24, 273, 345);
        QTest::newRow("TmcMemo") << "TmcMemo" << QRect(312, 24, 273, 345);
        QTest::newRow("GpsMemo") << "GpsMemo" << QRect(608, 24, 273, 345);
        QTest::newRow("Panel1") << "Panel1" << QRect(16, 384, 273, 97);
        QTest::newRow("Panel6") << "Panel6" << QRect(608, 496, 273, 97);
        QTest::newRow("Edit11") << "Edit11" << QRect(32, 402, 25, 21);
        QTest::newRow("Edit25") << "Edit25" << QRect(160, 442, 25, 21);
        QTest::newRow("SendButton1") << "SendButton1" << QRect(200, 400, 75, 25);
        QTest::newRow("Edit31") << "Edit31" << QRect(32, 514, 153, 21);
        QTest::newRow("SendButton4") << "SendButton4" << QRect(200, 552, 75, 25);
        QTest::newRow("EditFreq") << "EditFreq" << QRect(328, 402, 137, 21);
        QTest::newRow("UpDownFreq") << "UpDownFreq" << QRect(465, 402, 17, 21);
        QTest::newRow("ButtonFreq") << "ButtonFreq" << QRect(496, 400, 75, 25);
        QTest::newRow("Button1 in Panel4") << "Button1" << QRect(184, 16, 75, 25);
        QTest::newRow("ComboBox1") << "ComboBox1" << QRect(624, 514, 153, 21);
        QTest::newRow("OpenCloseButton") << "OpenCloseButton" << QRect(624, 552, 153, 25);
        QTest::newRow("SettingsButton") << "SettingsButton" << QRect(792, 512, 75, 25);
        QTest::newRow("ExitButton") << "ExitButton" << QRect(792, 552, 75, 25);
        QTest::newRow("LabelPI in Panel3") << "LabelPI" << QRect(128, 56, 0, 0);
        QTest::newRow("GGArate in Panel5") << "GGArate" << QRect(216, 8, 0, 0);
        QTest::newRow("VTGlabel in Panel5") << "VTGlabel" << QRect(88, 72, 0, 0);
    }
    void controlsSitAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        WindowFixture f;
        QWidget* control = f.control(qPrintable(name));
        QCOMPARE(control->pos(), geometry.topLeft());
        if (!geometry.size().isEmpty())
            QCOMPARE(control->size(), geometry.size());
    }

    void keyboardOrderFollowsTheLayout() {
        WindowFixture f;
        const QStringList order{
            "OpenCloseButton", "Edit11",   "Edit12",     "Edit13",  "Edit14",    "Edit15",
            "Edit21",          "Edit22",   "Edit23",     "Edit24",  "Edit25",    "Edit31",
            "Edit41",          "EditFreq", "UpDownFreq", "Button1", "ComboBox1", "ExitButton",
            "SendMemo",        "TmcMemo",  "GpsMemo"};
        QWidget* widget = f.control("OpenCloseButton");
        QStringList seen{widget->objectName()};
        // The closed state's disabled buttons are skipped as Tab skips them.
        while (seen.size() < order.size()) {
            widget = widget->nextInFocusChain();
            if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
                !widget->objectName().isEmpty() && widget->parentWidget() &&
                (widget->parentWidget() == f.form1.get() ||
                 widget->parentWidget()->objectName().startsWith("Panel")))
                seen << widget->objectName();
        }
        QCOMPARE(seen, order);
    }

    void openShowsUnitsAndCloseKeepsThem() {
        WindowFixture f;
        f.open();
        verifyPortState(f, true);
        QVERIFY(f.form1->findChild<QTimer*>("GpsTimer")->isActive());
        f.pty.write(sentence("GPGGA,1") + QByteArray::fromHex("3FD3918008486530393F"));
        QVERIFY(f.waitForLines("GpsMemo", 46));
        QVERIFY(f.waitForLines("TmcMemo", 41));
        QCOMPARE(f.pane("GpsMemo").last(), QString("$GPGGA,1*4B"));
        QCOMPARE(f.pane("TmcMemo").last(), QString("Rx 10/10:  3F D3 91 80 08 48 65 30 39 3F "));
        QCOMPARE(f.caption("LabelPI"), QString("D3 91"));
        QCOMPARE(f.caption("LabelStation"), QString("EINSLIVE"));
        QCOMPARE(f.caption("Label8A"), QString("1"));

        f.click("OpenCloseButton");
        verifyPortState(f, false);
        QVERIFY(!f.form1->findChild<QTimer*>("GpsTimer")->isActive());
        QCOMPARE(f.pane("GpsMemo").size(), 46);
        QCOMPARE(f.caption("LabelPI"), QString("D3 91"));

        f.click("OpenCloseButton");
        verifyPortState(f, true);
        QCOMPARE(f.pane("TmcMemo").size(), 41);
        QCOMPARE(f.caption("Label8A"), QString("1"));
        QCOMPARE(f.form1->GetTmcData()->GetCount(), 1);
        f.pty.write(sentence("GPRMC,2"));
        QVERIFY(f.waitForLines("GpsMemo", 47));
    }

    // Captions change only when their text does; each still fits its text exactly as a label
    // that is set and re-sized on every frame.
    void frameCaptionsFollowTheirTexts() {
        WindowFixture f;
        f.open();
        const char* frames[] = {"3FD3918008486530393F", "3FD3918008486530393F",
                                "3FD3928008486530393F", "3F12348008486530393F",
                                "3FD3918008486530393F"};
        const char* pis[] = {"D3 91", "D3 91", "D3 92", "12 34", "D3 91"};
        const char* stations[] = {"EINSLIVE", "EINSLIVE", "WDR2", "unknown", "EINSLIVE"};
        for (int i = 0; i < 5; ++i) {
            f.pty.write(QByteArray::fromHex(frames[i]));
            QVERIFY(f.waitForLines("TmcMemo", 41 + i));
            QCOMPARE(f.caption("LabelPI"), QString(pis[i]));
            QCOMPARE(f.caption("LabelStation"), QString(stations[i]));
            QCOMPARE(f.caption("Label8A"), QString("1"));
            for (const char* name : {"LabelPI", "LabelStation", "Label8A"}) {
                const QLabel* label = f.control<QLabel>(name);
                QCOMPARE(label->size(), label->sizeHint());
            }
        }
    }

    // A CR or LF inside a unit must not split its pane line; the final CR is not shown.
    void oneUnitIsOneLineOfItsPane() {
        WindowFixture f;
        f.open();
        f.pty.write("$GPTXT,a\rb\r\r\n\r\n");
        QVERIFY(f.waitForLines("GpsMemo", 47));
        QStringList lines = f.pane("GpsMemo");
        QCOMPARE(lines[45], QString::fromUtf8("$GPTXT,a\u240Db\u240D"));
        QCOMPARE(lines[46], QString());
        QCOMPARE(lines.size(), 47);
    }

    void openFailureShowsTheMessageBox_data() {
        QTest::addColumn<bool>("busy");
        QTest::newRow("no port chosen") << false;
        QTest::newRow("port held by another program") << true;
    }
    void openFailureShowsTheMessageBox() {
        QFETCH(bool, busy);
        WindowFixture f(busy ? "COM1" : "COM2");
        int holder = -1;
        if (busy) {
            holder = ::open(f.pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
            QCOMPARE(flock(holder, LOCK_EX | LOCK_NB), 0);
        } else {
            QCOMPARE(f.control<QComboBox>("ComboBox1")->currentText(), QString());
        }
        auto seen = answerNextMessageBox("PortUnavailable");
        f.click("OpenCloseButton");
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QString("Kelvora"));
        QCOMPARE(seen->text,
                 QString("The selected COM port is unavailable.\nTry another port, please!"));
        QCOMPARE(seen->icon, QMessageBox::Critical);
        verifyPortState(f, false);
        if (holder >= 0)
            ::close(holder);
    }

    void closingWhileUnitsFloodEndsAtOnce() {
        WindowFixture f;
        f.open();
        QByteArray burst;
        for (int i = 0; i < 400; ++i)
            burst += sentence("GPGSV,1,1,0" + QByteArray::number(i % 10)) +
                     QByteArray::fromHex("3FD392000112233445563F");
        f.pty.write(burst);
        QTest::qWait(20);
        QElapsedTimer clock;
        clock.start();
        f.click("OpenCloseButton");
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
        verifyPortState(f, false);
    }

    void closingTheWindowWhileUnitsFlowEndsCleanly() {
        WindowFixture f;
        f.open();
        QByteArray burst;
        for (int i = 0; i < 200; ++i)
            burst += sentence("GPVTG,x") + QByteArray::fromHex("3FD391800848653039 3F");
        f.pty.write(burst);
        QTest::qWait(10);
        f.form1->close();
        QVERIFY(!f.form1->isVisible());
        QCOMPARE(f.form1->GetReadThread(), nullptr);
        QCOMPARE(f.form1->GetTmcData(), nullptr);
    }

    void doubleClickClearsItsPane_data() {
        QTest::addColumn<QString>("clicked");
        for (const char* name : kPanes)
            QTest::newRow(name) << name;
    }
    void doubleClickClearsItsPane() {
        QFETCH(QString, clicked);
        WindowFixture f;
        std::map<QString, QStringList> before;
        for (const char* name : kPanes) {
            f.control<LogPane>(name)->AppendLine(QString("last line of ") + name);
            before[name] = f.pane(name);
        }
        QTest::mouseDClick(f.control<LogPane>(qPrintable(clicked))->viewport(), Qt::LeftButton);
        for (const char* name : kPanes) {
            QStringList expected = name == clicked ? QStringList() : before[name];
            QVERIFY2(f.pane(name) == expected,
                     qPrintable(QString("%1 after a double-click on %2").arg(name, clicked)));
        }

        auto* pane = f.control<LogPane>(qPrintable(clicked));
        pane->AppendLine("first");
        pane->AppendLine("");
        pane->AppendLine("third");
        QCOMPARE(f.pane(qPrintable(clicked)), (QStringList{"first", "", "third"}));
    }

    void timerShowsCountsAndRates() {
        WindowFixture f;
        f.open();
        f.pty.write(sentence("GPGGA,1") + sentence("GNGGA,2") + "$GPGGA,3*00\r\n" +
                    sentence("GPVTG,4"));
        QVERIFY(f.waitForLines("GpsMemo", 49));
        f.form1->GpsTimerTimer();
        QCOMPARE(f.caption("GGAlabel"), QString("2"));
        QCOMPARE(f.caption("GGAerror"), QString("1"));
        QCOMPARE(f.caption("GGArate"), QString("2"));
        QCOMPARE(f.caption("VTGlabel"), QString("1"));
        QCOMPARE(f.caption("GSAlabel"), QString("0"));

        f.pty.write(sentence("GPGGA,5"));
        QVERIFY(f.waitForLines("GpsMemo", 50));
        f.form1->GpsTimerTimer();
        QCOMPARE(f.caption("GGAlabel"), QString("3"));
        QCOMPARE(f.caption("GGArate"), QString("1"));
        QCOMPARE(f.caption("VTGrate"), QString("0"));

        // Closing keeps the captions; the next Open counts from zero again.
        f.click("OpenCloseButton");
        QCOMPARE(f.caption("GGAlabel"), QString("3"));
        f.click("OpenCloseButton");
        f.pty.write(sentence("GPGGA,6"));
        QVERIFY(f.waitForLines("GpsMemo", 51));
        QCOMPARE(f.caption("GGAlabel"), QString("3"));
        f.form1->GpsTimerTimer();
        QCOMPARE(f.caption("GGAlabel"), QString("1"));
        QCOMPARE(f.caption("GGAerror"), QString("0"));
        QCOMPARE(f.caption("GGArate"), QString("1"));
    }

    void framesFillTheMessageTable() {
        WindowFixture f;
        f.open();
        // Single group, label 2, label 9, the same location again, a first group, tuning
        // information: the worked sequence of group 8A words, then a group 0A.
        const char* groups[] = {"8008 4865 3039", "8000 0250 0000", "8000 09AB A000",
                                "8008 0865 3039", "8000 C865 0001", "8010 4865 0002",
                                "0000 1234 5678"};
        QByteArray frames;
        for (const char* words : groups)
            frames += QByteArray::fromHex(QByteArray("3F D3 95 ") + words + " 3F");
        f.pty.write(frames);
        QVERIFY(f.waitForLines("TmcMemo", 47));
        const KelvoraDataFunctions* table = f.form1->GetTmcData();
        QCOMPARE(table->GetCount(), 2);
        QCOMPARE(table->Message(1).Location, std::uint16_t(12345));
        QCOMPARE(table->Message(1).Direction, std::int8_t(0));
        QCOMPARE(table->Message(1).Event2, std::uint16_t(1373));
        QCOMPARE(table->Message(1).Length, std::uint16_t(10));
        QCOMPARE(table->Message(2).Location, std::uint16_t(1));
        QCOMPARE(f.caption("Label8A"), QString("2"));
        QCOMPARE(f.caption("LabelStation"), QString("WDR5"));
    }

    void errorDisplayAppendsAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "abc"
                                << "abc.";
        QTest::newRow("full stop") << "abc."
                                   << "abc.";
        QTest::newRow("exclamation mark") << "Stop!"
                                          << "Stop!";
        QTest::newRow("digit") << "code 42"
                               << "code 42.";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorDisplayAppendsAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorDisplayText(message), shown);
    }

    void handlerErrorsReachTheErrorDisplay() {
        WindowFixture f;
        auto seen = answerNextMessageBox("ErrorDisplay");
        RunHandler(f.form1.get(), [] { throw std::runtime_error("broken"); });
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QString("Kelvora"));
        QCOMPARE(seen->text, QString("broken."));
        QCOMPARE(seen->icon, QMessageBox::Critical);
    }
};

KELVORA_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
