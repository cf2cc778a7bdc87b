// The whole program against the receiver simulator, driven by clicks as a user would.

#include "data_window.h"
#include "dialog_guard.h"
#include "event_wait.h"
#include "log_pane.h"
#include "main_window.h"
#include "simulator_process.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace kelvora;
using kelvora::test::ExpectDialog;
using kelvora::test::serveUntil;
using kelvora::test::SimulatorProcess;

namespace {

constexpr int kGpsHelpLines = 45;
constexpr int kTmcHelpLines = 40;
const QStringList kTypes{"GGA", "GSA", "GSV", "RMC", "VTG"};

struct Windows {
    Windows() : form2(new TForm2(form1)) {
        form1.SetDataWindow(form2);
        form1.show();
    }
    template <class T = QWidget> T* control(const char* name) {
        return form1.findChild<T*>(QString::fromLatin1(name));
    }
    QString caption(const char* name) { return control<QLabel>(name)->text(); }
    QStringList received(const char* pane, int helpLines) {
        return control<LogPane>(pane)->Lines().mid(helpLines);
    }
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    TForm1 form1;
    TForm2* form2;
};

bool checksumCorrect(const QString& sentence) {
    qsizetype star = sentence.indexOf('*');
    if (!sentence.startsWith('$') || star < 0)
        return false;
    int sum = 0;
    for (qsizetype i = 1; i < star; ++i)
        sum ^= sentence[i].unicode();
    bool ok = false;
    return sentence.mid(star + 1).toInt(&ok, 16) == sum && ok;
}

// Good and bad sentences per type, as the statistics must count them.
QMap<QString, QPair<int, int>> countSentences(const QStringList& sentences) {
    QMap<QString, QPair<int, int>> counts;
    for (const QString& sentence : sentences) {
        QString type = sentence.mid(3, 3);
        if (!kTypes.contains(type))
            continue;
        if (checksumCorrect(sentence))
            ++counts[type].first;
        else
            ++counts[type].second;
    }
    return counts;
}

void verifyStatistics(Windows& w, const QMap<QString, QPair<int, int>>& counts) {
    for (const QString& type : kTypes) {
        QByteArray t = type.toLatin1();
        QCOMPARE(w.caption(t + "label"), QString::number(counts.value(type).first));
        QCOMPARE(w.caption(t + "error"), QString::number(counts.value(type).second));
    }
}

struct Message {
    QString location, direction, extent, event, event2 = "0", length = "0";
};

QString field(const QByteArray& line, const char* name) {
    for (const QByteArray& part : line.split(' '))
        if (part.startsWith(QByteArray(name) + '='))
            return QString::fromLatin1(part.mid(qstrlen(name) + 1));
    return {};
}

// The messages of the first `frames` RDS frames the simulator sent, built from what it says
// each group carries: a location's message is updated in place, later groups go to the
// message of the last first group.
QList<Message> expectedMessages(const QByteArrayList& trace, int frames) {
    QList<Message> table;
    int current = -1;
    int seen = 0;
    for (const QByteArray& line : trace) {
        if (line.startsWith("FRAME "))
            ++seen;
        if (seen > frames || !line.startsWith("TMC "))
            continue;
        QByteArray kind = line.split(' ').value(1);
        if (kind == "single" || kind == "first") {
            QString location = field(line, "loc");
            auto it = std::find_if(table.begin(), table.end(),
                                   [&](const Message& m) { return m.location == location; });
            if (it == table.end())
                it = table.insert(table.end(), Message{location, {}, {}, {}});
            it->direction = field(line, "dir") == "1" ? "-" : "+";
            it->extent = field(line, "ext");
            it->event = field(line, "event");
            current = static_cast<int>(it - table.begin());
        } else if (kind == "label2" && current >= 0) {
            table[current].length = field(line, "len");
        } else if (kind == "label9" && current >= 0) {
            table[current].event2 = field(line, "event2");
        } else if (kind == "free" && current >= 0) {
            // The table reads a group of packed content by the label in its first four bits.
            const uint bits = field(line, "bits").toUInt(nullptr, 16);
            if ((bits >> 24) == 2)
                table[current].length = QString::number(bits >> 19 & 0x1F);
            else if ((bits >> 24) == 9)
                table[current].event2 = QString::number(bits >> 13 & 0x7FF);
        }
    }
    return table;
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void liveSessionWithTheSimulatedReceiver() {
        SimulatorProcess simulator({"--seed", "7"});
        Windows w;
        // The samples, as run.sh gives them, word every message the simulator sends.
        const QString sample = KELVORA_SAMPLE_DIR;
        QCOMPARE(w.form2->LoadStartupWording(sample + "/events.txt", sample + "/locations"),
                 QStringList());
        QCOMPARE(w.control<QComboBox>("ComboBox1")->currentText(), QString("COM1"));
        w.click("OpenCloseButton");
        QVERIFY(w.form1.IsPortOpen());

        // A second of NMEA: every sentence good, VTG still off, the first rate equals the count.
        QVERIFY(serveUntil(
            [&] { return countSentences(w.received("GpsMemo", kGpsHelpLines))["GGA"].first >= 2; },
            4000));
        w.form1.GpsTimerTimer();
        auto counts = countSentences(w.received("GpsMemo", kGpsHelpLines));
        verifyStatistics(w, counts);
        QCOMPARE(counts.value("VTG").first, 0);
        QCOMPARE(w.caption("GGArate"), w.caption("GGAlabel"));

        // "Send NMEA" with its default sentence switches VTG on once a second.
        w.click("SendButton4");
        QVERIFY(
            w.control<LogPane>("SendMemo")->Lines().last().startsWith("Tx 25/25:  24 50 53 52"));
        QVERIFY(serveUntil(
            [&] { return countSentences(w.received("GpsMemo", kGpsHelpLines))["VTG"].first >= 1; },
            3000));

        // "Send 01" starts RDS and TMC: the receiver's reply, then its station's groups.
        w.click("SendButton1");
        QVERIFY(serveUntil(
            [&] {
                return w.received("TmcMemo", kTmcHelpLines)
                    .contains("Rx 11/11:  3F 41 06 FF 56 78 78 56 69 03 3F ");
            },
            3000));
        QVERIFY(serveUntil([&] { return w.caption("Label8A").toInt() >= 2; }, 8000));
        QCOMPARE(w.caption("LabelPI"), QString("D3 92"));
        QCOMPARE(w.caption("LabelStation"), QString("WDR2"));

        // "Set Freq." to another station of the receiver.
        w.control<QLineEdit>("EditFreq")->setText("1004");
        w.click("ButtonFreq");
        QVERIFY(serveUntil([&] { return w.caption("LabelStation") == "EINSLIVE"; }, 3000));
        QCOMPARE(w.caption("LabelPI"), QString("D3 91"));

        // Closing while the receiver goes on sending, then the data window lists exactly
        // the messages of the frames that arrived, field by field.
        w.click("OpenCloseButton");
        QVERIFY(!w.form1.IsPortOpen());
        int frames = static_cast<int>(
            w.received("TmcMemo", kTmcHelpLines).filter(QRegularExpression("^Rx 10/10:")).size());
        QList<Message> expected = expectedMessages(simulator.trace(), frames);
        QCOMPARE(QString::number(expected.size()), w.caption("Label8A"));

        auto compareGrid = [&] {
            for (int row = 1; row <= expected.size(); ++row) {
                const Message& m = expected[row - 1];
                QCOMPARE(w.form2->Cell(1, row), m.location);
                QCOMPARE(w.form2->Cell(2, row), m.direction);
                QCOMPARE(w.form2->Cell(3, row), m.extent);
                QCOMPARE(w.form2->Cell(5, row), m.event);
                QCOMPARE(w.form2->Cell(6, row), m.event2);
                QCOMPARE(w.form2->Cell(7, row), m.length);
                const QString words =
                    w.form2->findChild<QTableWidget*>("StringGrid1")->item(row - 1, 0)->toolTip();
                QVERIFY2(words.contains(": ") &&
                             !words.contains(QRegularExpression("\\b(location|event) \\d")),
                         qPrintable(words));
            }
            QCOMPARE(w.form2->Cell(1, int(expected.size()) + 1), QString());
        };
        QTimer::singleShot(0, [&] {
            compareGrid();
            w.form2->Button1Click();
        });
        {
            const ExpectDialog dataWindow(QStringLiteral("Form2"));
            w.click("Button1");
        }
        QVERIFY(!w.form2->isVisible());

        // Open again and leave with "Exit" while data flows.
        w.click("OpenCloseButton");
        QVERIFY(w.form1.IsPortOpen());
        QTest::qWait(200);
        w.click("ExitButton");
        QVERIFY(!w.form1.isVisible());
        QCOMPARE(w.form1.GetReadThread(), nullptr);
    }

    void checksumErrorsShowInTheErrorColumn() {
        SimulatorProcess simulator({"--flood", "600", "--flood-kind", "nmea", "--bad-checksum",
                                    "30", "--seed", "3", "--wait-for-command"});
        Windows w;
        w.click("OpenCloseButton");
        QVERIFY(w.form1.IsPortOpen());
        w.click("SendButton2");
        QVERIFY(!simulator.waitForLine("FLOOD_DONE", 10000).isEmpty());
        QVERIFY(
            serveUntil([&] { return w.received("GpsMemo", kGpsHelpLines).size() >= 600; }, 10000));

        QStringList sent;
        for (const QByteArray& line : simulator.trace())
            if (line.startsWith("NMEA "))
                sent << QString::fromLatin1(line.mid(5));
        QCOMPARE(w.received("GpsMemo", kGpsHelpLines), sent);

        w.form1.GpsTimerTimer();
        auto counts = countSentences(sent);
        int bad = 0;
        for (const auto& count : counts)
            bad += count.second;
        QVERIFY2(bad > 60, qPrintable(QString::number(bad)));
        verifyStatistics(w, counts);
    }
};

KELVORA_TEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
