// The Receiver Status window in the real main window: what a receiver sends through the port
// shows in its fields, sky plot and signal bars.

#include "nmea_text.h"
#include "signal_bars.h"
#include "simulator_process.h"
#include "sky_plot.h"
#include "status_window.h"
#include "window_fixture.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <algorithm>
#include <map>
#include <set>

using namespace kelvora;
using namespace kelvora::test;

namespace {

// One receiver frame carrying an RDS group of station D3 92: 0x3F, blocks A to D, 0x3F.
QByteArray group(quint16 b, quint16 c, quint16 d) {
    QByteArray frame("\x3f\xd3\x92", 3);
    for (quint16 block : {b, c, d})
        frame.append(static_cast<char>(block >> 8)).append(static_cast<char>(block & 0xFF));
    return frame.append('\x3f');
}

// An epoch of a receiver with GPS, GLONASS and Galileo (NMEA 4.10): a 3D fix from three GPS,
// two GLONASS and one Galileo satellite; GPS 15 and GLONASS 70 in view but not tracked.
QByteArray epoch() {
    return sentence("GPGGA,123519.00,4807.038,N,01131.000,E,1,06,0.9,545.4,M,46.9,M,,") +
           sentence("GNGSA,A,3,05,13,,,,,,,,,,,1.8,0.9,1.5,1") +
           sentence("GNGSA,A,3,68,,,,,,,,,,,,1.8,0.9,1.5,2") +
           sentence("GNGSA,A,3,11,,,,,,,,,,,,1.8,0.9,1.5,3") +
           sentence("GPGSV,1,1,03,05,45,120,44,13,30,250,38,15,10,010,") +
           sentence("GLGSV,1,1,02,68,60,045,41,70,20,300,") +
           sentence("GAGSV,1,1,01,11,75,180,47") +
           sentence("GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,171226,003.1,W,A");
}

// IEC 62106 groups of a station: TP, PTY 10, music; PS "WDR 2" in four 0A segments with two
// AFs (count code 0xE2, 94.1 and 95.2 MHz); RadioText "Kelvora test" in 2A ended by CR; the
// clock time 4A of 2026-12-17 (MJD 61391) 17:45 UTC at UTC+1; TMC announced in 3A (AID CD46,
// location table 1).
QByteArray station() {
    return group(0x0548, 0xE242, 0x5744) + group(0x0549, 0x4DCD, 0x5220) +
           group(0x054A, 0xE242, 0x3220) + group(0x054B, 0x4DCD, 0x2020) +
           group(0x2540, 0x4B65, 0x6C76) + group(0x2541, 0x6F72, 0x6120) +
           group(0x2542, 0x7465, 0x7374) + group(0x2543, 0x0D20, 0x2020) +
           group(0x4541, 0xDF9F, 0x1B42) + group(0x3550, 0x0048, 0xCD46);
}

// PS "<b>W</b>" (0A, TP, PTY 10) and RadioText "<h1>BIG</h1>" ended by CR (2A).
QByteArray markupStation() {
    return group(0x0548, 0xE242, 0x3C62) + group(0x0549, 0x4DCD, 0x3E57) +
           group(0x054A, 0xE242, 0x3C2F) + group(0x054B, 0x4DCD, 0x623E) +
           group(0x2540, 0x3C68, 0x313E) + group(0x2541, 0x4249, 0x473C) +
           group(0x2542, 0x2F68, 0x313E) + group(0x2543, 0x0D20, 0x2020);
}

QString field(const StatusWindow& window, const char* name) {
    auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no field %1)").arg(name);
}

// Per GSV talker, the satellites of its last complete set in the simulator's trace, each as
// "elevation/azimuth/snr" (fields as sent, empty when not tracked), sorted.
std::map<QByteArray, QStringList> lastCompleteSets(const QByteArrayList& trace) {
    std::map<QByteArray, QStringList> complete;
    std::map<QByteArray, QStringList> collecting;
    for (const QByteArray& line : trace) {
        if (!line.startsWith("NMEA $") || line.mid(8, 3) != "GSV")
            continue;
        const QByteArray talker = line.mid(6, 2);
        const QByteArrayList fields = line.mid(6, line.indexOf('*') - 6).split(',');
        const int parts = fields.value(1).toInt();
        const int part = fields.value(2).toInt();
        if (part == 1)
            collecting[talker].clear();
        // Four fields a satellite from the fifth field on: number, elevation, azimuth, SNR.
        for (qsizetype at = 4; at + 3 < fields.size(); at += 4)
            collecting[talker] << fields[at + 1] + "/" + fields[at + 2] + "/" + fields[at + 3];
        if (part == parts) {
            collecting[talker].sort();
            complete[talker] = collecting[talker];
        }
    }
    return complete;
}

QStringList shownSets(const std::vector<SatelliteView>& satellites, gnss::System system) {
    QStringList shown;
    const auto text = [](std::optional<int> value, int width) {
        return value ? QString::number(*value).rightJustified(width, '0') : QString();
    };
    for (const SatelliteView& s : satellites)
        if (s.system == system)
            shown << text(s.elevation, 2) + "/" + text(s.azimuth, 3) + "/" + text(s.snr, 2);
    shown.sort();
    return shown;
}

} // namespace

class TestStatusWindow : public QObject {
    Q_OBJECT
private slots:
    void opensFromEveryPaneAndTheShortcut() {
        WindowFixture f;
        QVERIFY(!f.form1->findChild<StatusWindow*>());
        for (const char* pane : {"SendMemo", "TmcMemo", "GpsMemo"}) {
            std::unique_ptr<QMenu> menu(f.control<LogPane>(pane)->CreateContextMenu());
            const QList<QAction*> actions = menu->actions();
            QVERIFY2(std::any_of(actions.begin(), actions.end(),
                                 [](QAction* a) { return a->objectName() == "StatusAction"; }),
                     pane);
        }
        f.form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form1.get()));
        QTest::keyClick(f.form1.get(), Qt::Key_I, Qt::ControlModifier);
        auto* window = f.form1->findChild<StatusWindow*>();
        QVERIFY(window && window->isVisible());
        QVERIFY(!window->isModal());
        QCOMPARE(window->windowTitle(), QStringLiteral("Receiver Status"));
        window->close();
        f.form1->ShowStatusWindow();
        QCOMPARE(f.form1->findChildren<StatusWindow*>().size(), 1);
        QVERIFY(window->isVisible());
    }

    void showsWhatTheReceiverSends() {
        WindowFixture f;
        f.open();
        f.form1->ShowStatusWindow();
        auto* window = f.form1->findChild<StatusWindow*>();
        f.pty.write(epoch() + station() + station());
        QVERIFY(
            serveUntil([&] { return field(*window, "StatusRadioText") == "Kelvora test"; }, 5000));

        QCOMPARE(field(*window, "StatusFix"), QStringLiteral("3D"));
        QCOMPARE(field(*window, "StatusTime"), QStringLiteral("2026-12-17 12:35:19 UTC"));
        QCOMPARE(field(*window, "StatusPosition"), QStringLiteral("48.117300° N, 11.516667° E"));
        QCOMPARE(field(*window, "StatusAltitude"), QStringLiteral("545.4 m, geoid 46.9 m"));
        QCOMPARE(field(*window, "StatusDop"), QStringLiteral("PDOP 1.8  HDOP 0.9  VDOP 1.5"));
        QCOMPARE(field(*window, "StatusSatellites"),
                 QStringLiteral("GPS 2/3\nGLONASS 1/2\nGalileo 1/1"));
        QCOMPARE(field(*window, "StatusPi"), QStringLiteral("D3 92"));
        QCOMPARE(field(*window, "StatusPs"), QStringLiteral("WDR 2"));
        QCOMPARE(field(*window, "StatusPty"), QStringLiteral("10 Pop music (RBDS: Country)"));
        QVERIFY(field(*window, "StatusFlags").startsWith("TP"));
        QCOMPARE(field(*window, "StatusClock"), QStringLiteral("2026-12-17 18:45 (UTC+01:00)"));
        QCOMPARE(field(*window, "StatusAf"), QStringLiteral("94.1 95.2 MHz"));
        QVERIFY2(field(*window, "StatusTmc").contains("LTN 1"),
                 qPrintable(field(*window, "StatusTmc")));
        auto* groups = window->findChild<QTableWidget*>("StatusGroups");
        QStringList counted;
        for (int row = 0; row < groups->rowCount(); ++row)
            counted << groups->item(row, 0)->text() + "=" + groups->item(row, 1)->text();
        QCOMPARE(counted, QStringList({"0A=8", "2A=8", "3A=2", "4A=2"}));
    }

    // What a station sends is shown as the characters it sent.
    void stationTextsStayPlainText() {
        WindowFixture f;
        f.open();
        f.form1->ShowStatusWindow();
        auto* window = f.form1->findChild<StatusWindow*>();
        f.pty.write(markupStation() + markupStation());
        QVERIFY(
            serveUntil([&] { return field(*window, "StatusRadioText") == "<h1>BIG</h1>"; }, 5000));
        QCOMPARE(field(*window, "StatusPs"), QStringLiteral("<b>W</b>"));
        for (auto* label : window->findChildren<QLabel*>(QRegularExpression("^Status")))
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }

    // The plots draw each satellite sent: at its azimuth and elevation in the sky plot, with
    // a bar as high as its level; used ones as used.
    void plotsDrawTheSatellitesSent() {
        WindowFixture f;
        f.open();
        f.form1->ShowStatusWindow();
        auto* window = f.form1->findChild<StatusWindow*>();
        window->resize(900, 600);
        f.pty.write(epoch());
        auto* sky = window->findChild<SkyPlot*>();
        auto* bars = window->findChild<SignalBars*>();
        QVERIFY(serveUntil([&] { return sky->Satellites().size() == 6; }, 5000));
        // GLONASS by its slot, as NMEA numbers 65..96 give it.
        const QStringList expected{"G05 used 44", "G13 used 38", "G15 - -",
                                   "R04 used 41", "R06 - -",     "E11 used 47"};
        QStringList drawn;
        for (const SatelliteView& s : sky->Satellites())
            drawn << QString::fromStdString(SatelliteLabel(s.system, s.svid)) +
                         (s.used == true ? " used " : " - ") + (s.snr ? QString::number(*s.snr) : "-");
        QCOMPARE(drawn, expected);

        const QPointF centre = QRectF(sky->rect()).center();
        const auto zenithSide = [&](int index) { return *sky->Position(sky->Satellites()[index]); };
        // G05 at azimuth 120 (right of and below the centre), E11 near the zenith at azimuth 180
        // (just below the centre), R04 at 45 (up and right).
        QVERIFY(zenithSide(0).x() > centre.x() && zenithSide(0).y() > centre.y());
        QVERIFY(qAbs(zenithSide(5).x() - centre.x()) < 1 && zenithSide(5).y() > centre.y());
        QVERIFY(zenithSide(3).x() > centre.x() && zenithSide(3).y() < centre.y());
        QVERIFY(QLineF(centre, zenithSide(5)).length() < QLineF(centre, zenithSide(0)).length());
        for (std::size_t i = 0; i < sky->Satellites().size(); ++i)
            QVERIFY(sky->rect().contains(zenithSide(static_cast<int>(i)).toPoint()));

        QCOMPARE(bars->Satellites(), sky->Satellites());
        // E11 at 47 dB-Hz is the highest bar, G15 without a level has none.
        QVERIFY(bars->Bar(5).height() > bars->Bar(0).height());
        QCOMPARE(bars->Bar(2).height(), 0.0);
        QVERIFY(qAbs(bars->Bar(0).height() / bars->Bar(1).height() - 44.0 / 38.0) < 0.01);
        QVERIFY(bars->rect().contains(bars->Bar(5).toRect()));
    }

    // The simulated receiver's GPS, GLONASS and Galileo satellites, as its last GSV sets before
    // it was told to stop gave them, are the ones plotted; its station fills the RDS fields.
    void plotsTheSimulatorsSatellites() {
        SimulatorProcess simulator({"--start-rds", "--seed", "5"});
        WindowFixture f(WindowFixture::kPortsAsSet);
        f.open();
        f.form1->ShowStatusWindow();
        auto* window = f.form1->findChild<StatusWindow*>();
        auto* sky = window->findChild<SkyPlot*>();
        const auto systemsShown = [&] {
            std::set<gnss::System> systems;
            for (const SatelliteView& s : sky->Satellites())
                systems.insert(s.system);
            return systems.size();
        };
        QVERIFY(serveUntil(
            [&] {
                return field(*window, "StatusFix") == "3D" &&
                       field(*window, "StatusPs") == "WDR2" && systemsShown() == 3;
            },
            15000));
        QCOMPARE(field(*window, "StatusPi"), QStringLiteral("D3 92"));

        // "Send HEX" with its default FF 53 78 78 53 stops all output; what was sent before has
        // arrived once the line stays quiet.
        f.click("SendButton3");
        QVERIFY(serveUntil(
            [&] { return simulator.trace().join('\n').contains("REPLY 3F 41 06 FF 53"); }, 3000));
        QTest::qWait(500);
        window->Refresh();

        const auto sent = lastCompleteSets(simulator.trace());
        const std::pair<const char*, gnss::System> talkers[] = {{"GP", gnss::System::Gps},
                                                                {"GL", gnss::System::Glonass},
                                                                {"GA", gnss::System::Galileo}};
        for (const auto& [talker, system] : talkers) {
            QVERIFY2(!sent.at(talker).isEmpty(), talker);
            QCOMPARE(shownSets(sky->Satellites(), system), sent.at(talker));
        }
        QCOMPARE(window->findChild<SignalBars*>()->Satellites(), sky->Satellites());
    }

    void refreshesOnlyWhileShown() {
        WindowFixture f;
        f.form1->ShowStatusWindow();
        auto* window = f.form1->findChild<StatusWindow*>();
        auto* timer = window->findChild<QTimer*>("StatusRefresh");
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), StatusWindow::kRefreshIntervalMs);
        window->hide();
        QVERIFY(!timer->isActive());
    }
};

KELVORA_TEST_MAIN(TestStatusWindow)
#include "tst_status_window.moc"
