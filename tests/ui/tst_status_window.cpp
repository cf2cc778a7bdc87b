// The Receiver Status window in the real main window: what a receiver sends through the port
// shows in its fields, sky plot and signal bars.

#include "nmea_text.h"
#include "satellite_marks.h"
#include "satellite_table.h"
#include "signal_bars.h"
#include "simulator_process.h"
#include "sky_plot.h"
#include "status_window.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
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

struct Sighting {
    int number;
    int elevation;
    int azimuth;
    int snr; // -1: not tracked, an empty field
};

// A GSV set of four satellites a sentence.
QByteArray gsvSet(const char* talker, const std::vector<Sighting>& satellites) {
    const auto two = [](int value, int width) {
        return QByteArray::number(value).rightJustified(width, '0');
    };
    const int count = static_cast<int>(satellites.size());
    const int parts = (count + 3) / 4;
    QByteArray sentences;
    for (int part = 0; part < parts; ++part) {
        QByteArray body = QByteArray(talker) + "GSV," + QByteArray::number(parts) + "," +
                          QByteArray::number(part + 1) + "," + two(count, 2);
        for (int i = part * 4; i < std::min(count, part * 4 + 4); ++i) {
            const Sighting& s = satellites[static_cast<std::size_t>(i)];
            body += "," + two(s.number, 2) + "," + two(s.elevation, 2) + "," + two(s.azimuth, 3) +
                    "," + (s.snr < 0 ? QByteArray() : two(s.snr, 2));
        }
        sentences += sentence(body);
    }
    return sentences;
}

// 32 satellites of six systems, some of them close together on the sky: GPS with SBAS 120, 123
// and 136 (NMEA numbers 33, 36, 49) in the GP sets, GLONASS, Galileo, BeiDou and QZSS (NMEA
// 4.11) in their own; three not tracked (G15, R16, E24).
QByteArray sixSystems() {
    return sentence("GPGGA,123519.00,4807.038,N,01131.000,E,1,14,0.7,545.4,M,46.9,M,,") +
           sentence("GNGSA,A,3,02,05,07,09,13,,,,,,,,1.2,0.7,1.0,1") +
           sentence("GNGSA,A,3,66,67,72,,,,,,,,,,1.2,0.7,1.0,2") +
           sentence("GNGSA,A,3,02,07,11,,,,,,,,,,1.2,0.7,1.0,3") +
           sentence("GNGSA,A,3,06,13,,,,,,,,,,,1.2,0.7,1.0,4") +
           sentence("GNGSA,A,3,02,,,,,,,,,,,,1.2,0.7,1.0,5") +
           gsvSet("GP", {{2, 70, 10, 46},
                         {5, 45, 120, 44},
                         {7, 30, 200, 38},
                         {9, 15, 280, 31},
                         {13, 30, 250, 38},
                         {15, 10, 10, -1},
                         {18, 5, 90, 22},
                         {20, 55, 320, 41},
                         {24, 25, 60, 35},
                         {29, 40, 150, 18},
                         {33, 30, 160, 40},
                         {36, 32, 165, 39},
                         {49, 28, 158, 35}}) +
           gsvSet("GL", {{66, 60, 45, 41},
                         {67, 20, 300, 33},
                         {72, 46, 122, 40},
                         {74, 75, 180, 45},
                         {80, 12, 220, -1},
                         {81, 35, 30, 29}}) +
           gsvSet("GA", {{2, 61, 47, 43},
                         {7, 44, 118, 42},
                         {11, 75, 182, 47},
                         {19, 22, 270, 30},
                         {24, 8, 340, -1},
                         {30, 50, 100, 36}}) +
           gsvSet("GB", {{6, 46, 122, 39},
                         {13, 31, 248, 37},
                         {19, 58, 318, 40},
                         {26, 12, 75, 25},
                         {33, 66, 20, 42}}) +
           gsvSet("GQ", {{2, 80, 200, 45}, {3, 82, 190, 44}}) +
           sentence("GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,171226,003.1,W,A");
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The window shown on the real main window with what was sent, once its sky plot shows count
// satellites.
StatusWindow* showWith(WindowFixture& f, const QByteArray& nmea, std::size_t count) {
    f.open();
    f.form1->ShowStatusWindow();
    auto* window = f.form1->findChild<StatusWindow*>();
    f.pty.write(nmea);
    auto* sky = window->findChild<SkyPlot*>();
    if (!serveUntil([&] { return sky->Satellites().size() == count; }, 5000))
        return nullptr;
    window->Refresh();
    // The labels' new texts take their room once the layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return window;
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

// IEC 62106 groups beyond basic tuning of the same station: ECC E0 and the PIN 18th, 14:30 in 1A
// variant 0, the language 08 in variant 3; PTYN "Rock" in 10A; the long PS "WDR 2 ❤" in UTF-8
// in 15A; RT+ announced for 11A in 3A, and in 11A an item running, its title "Kelvora" and
// artist "test" in station()'s RadioText; WDR 4 (D3 93) with TP in 14A variants 0..3.
QByteArray furtherGroups() {
    return group(0x1540, 0x00E0, 0x939E) + group(0x1540, 0x3008, 0x939E) +
           group(0xA540, 0x526F, 0x636B) + group(0xA541, 0x2020, 0x2020) +
           group(0xF540, 0x5744, 0x5220) + group(0xF541, 0x3220, 0xE29D) +
           group(0xF542, 0xA40D, 0x2020) + group(0x3556, 0x0000, 0x4BD7) +
           group(0xB548, 0x200C, 0x2103) + group(0xE550, 0x5744, 0xD393) +
           group(0xE551, 0x5220, 0xD393) + group(0xE552, 0x3420, 0xD393) +
           group(0xE553, 0x2020, 0xD393);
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

// The epoch after epoch(): the receiver lost the fix (GGA quality 0, RMC status V, mode N).
QByteArray noFixEpoch() {
    return sentence("GPGGA,123520.00,,,,,0,00,,,,,,,") +
           sentence("GPRMC,123520.00,V,,,,,,,171226,,,N");
}

using TimePoint = ReceiverStatus::TimePoint;

TimePoint after(TimePoint start, double seconds) {
    return start + std::chrono::duration_cast<ReceiverStatus::Clock::duration>(
                       std::chrono::duration<double>(seconds));
}

// Plays events such as "fix 0; nofix 1; gsv 2; station 3" (seconds after start) into the
// status: an epoch with a fix, one without, the GSV sets alone, the station's groups, its PS
// groups alone, its further groups.
void play(ReceiverStatus& status, const QString& events, TimePoint start) {
    for (const QString& event : events.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = event.simplified().split(QLatin1Char(' '));
        const TimePoint at = after(start, words[1].toDouble());
        const QString& kind = words[0];
        if (kind == "station" || kind == "ps" || kind == "further") {
            const QByteArray frames = kind == "station" ? station()
                                      : kind == "ps"    ? station().left(4 * 10)
                                                        : furtherGroups();
            for (qsizetype i = 0; i < frames.size(); i += 10) {
                const QByteArray frame = frames.mid(i, 10);
                status.FeedFrame(std::span(reinterpret_cast<const std::uint8_t*>(frame.data()),
                                           std::size_t(frame.size())),
                                 at);
            }
            continue;
        }
        const QByteArray lines = kind == "fix"     ? epoch()
                                 : kind == "nofix" ? noFixEpoch()
                                 : kind == "gsv"   ? sixSystems()
                                                   : QByteArray();
        if (lines.isEmpty())
            qFatal("unknown event %s", qPrintable(event));
        for (const QByteArray& line : lines.split('\n'))
            if (!line.isEmpty() && (kind != "gsv" || line.contains("GSV,")))
                status.FeedNmeaLine(std::span(reinterpret_cast<const std::uint8_t*>(line.data()),
                                              std::size_t(line.size())),
                                    at);
    }
}

// The field shows text, a screen reader hears the same, and it is greyed exactly when it says
// how old it is or that it is unknown for now.
void expectShown(const StatusWindow& window, const char* name, const QString& text) {
    auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    QVERIFY2(label, name);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->accessibleDescription(), text);
    const bool old = text.endsWith(QStringLiteral("ago)")) || text.startsWith("unknown (");
    QVERIFY2((label->foregroundRole() == QPalette::PlaceholderText) == old, name);
}

// A header's texts are not cut: each section holds its text between the style's margins, and
// the sorted one its arrow too.
void expectHeaderFits(const QHeaderView& header) {
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int section = 0; section < header.count(); ++section) {
        const QString text =
            header.model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        int needed = header.fontMetrics().horizontalAdvance(text) + 2 * margin;
        if (header.isSortIndicatorShown() && header.sortIndicatorSection() == section)
            needed += header.height();
        QVERIFY2(header.sectionSize(section) >= needed,
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(text)
                                .arg(header.sectionSize(section))
                                .arg(needed)));
    }
}

// Each label is as high as its text needs at its width, and one that does not wrap as wide.
void expectNoLabelCut(const QWidget& window) {
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        const int height =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        const int width = label->wordWrap() ? 0 : label->sizeHint().width();
        QVERIFY2(label->width() >= width && label->height() >= height,
                 qPrintable(label->objectName() + " " + label->text()));
    }
}

// The colour a label's text is drawn in, over its window background.
QColor drawnColour(const QLabel& label) {
    const QColor text = label.palette().color(label.foregroundRole());
    const QColor back = label.palette().color(QPalette::Window);
    const double a = text.alphaF();
    return QColor::fromRgbF(float(text.redF() * a + back.redF() * (1 - a)),
                            float(text.greenF() * a + back.greenF() * (1 - a)),
                            float(text.blueF() * a + back.blueF() * (1 - a)));
}

} // namespace

class TestStatusWindow : public QObject {
    Q_OBJECT
public:
    // The window is made for screens down to 1024x600: its tests run on one, with frames.
    static void initMain() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform == "offscreen")
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" SMALL_SCREEN);
    }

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
                         (s.used == true ? " used " : " - ") +
                         (s.snr ? QString::number(*s.snr) : "-");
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

    // Six systems in view on a 1024x600 screen: the window opens within the screen's free area,
    // the sky plot and the table keep their sizes, no label is cut, and the sky plot's labels
    // stay clear of each other and of the marks.
    void fitsASmallScreenWithSixSystems() {
        WindowFixture f;
        StatusWindow* window = showWith(f, sixSystems(), 32);
        QVERIFY(window);
        QCOMPARE(field(*window, "StatusSatellites"),
                 QStringLiteral("GPS 5/10\nSBAS 0/3\nGLONASS 3/6\nGalileo 3/6\nBeiDou 2/5\n"
                                "QZSS 1/2"));
        const QRect screen = window->screen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(1024, 600));
        QVERIFY2(screen.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
        const QSize frame = window->frameGeometry().size() - window->size();
        QVERIFY(frame.width() > 0 && frame.height() > 0);
        const QSize least = window->minimumSizeHint();
        QVERIFY2(least.width() <= screen.width() - frame.width() &&
                     least.height() <= screen.height() - frame.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));

        auto* sky = window->findChild<SkyPlot*>();
        QVERIFY(std::min(sky->width(), sky->height()) >= SkyPlot::kMinimumSide);
        auto* table = window->findChild<QTableView*>("StatusSatelliteTable");
        QVERIFY(table->width() >= StatusWindow::kSatelliteTableMinimum.width());
        QVERIFY(table->height() >= StatusWindow::kSatelliteTableMinimum.height());
        QCOMPARE(table->model()->rowCount(), 32);
        // Every column in view, whichever is sorted, and no header cut.
        for (int column : {int(SatelliteTableModel::System), int(SatelliteTableModel::Snr)}) {
            table->sortByColumn(column, Qt::AscendingOrder);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY(!table->horizontalScrollBar()->isVisible());
            expectHeaderFits(*table->horizontalHeader());
        }
        auto* groups = window->findChild<QTableWidget*>("StatusGroups");
        QVERIFY(!groups->horizontalScrollBar()->isVisible());
        expectHeaderFits(*groups->horizontalHeader());
        expectNoLabelCut(*window);

        const auto& satellites = sky->Satellites();
        for (std::size_t i = 0; i < satellites.size(); ++i) {
            const QRectF label = sky->LabelRect(i);
            const QString name =
                QString::fromStdString(SatelliteLabel(satellites[i].system, satellites[i].svid));
            QVERIFY2(QRectF(sky->rect()).contains(label), qPrintable(name));
            for (std::size_t j = 0; j < satellites.size(); ++j) {
                QVERIFY2(!label.contains(*sky->Position(satellites[j])), qPrintable(name));
                QVERIFY2(i == j || !label.intersects(sky->LabelRect(j)), qPrintable(name));
            }
        }

        // Every value old and saying so, the station lost, its further groups' values too: the
        // window keeps to the screen and no value is cut.
        f.pty.write(station() + station() + furtherGroups());
        QVERIFY(serveUntil([&] { return f.form1->GetReceiverStatus().Rds().TotalGroups() == 33; },
                           5000));
        window->Refresh(ReceiverStatus::Clock::now() + std::chrono::seconds(59 * 60 + 30));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(field(*window, "StatusPty"),
                 QStringLiteral("10 Pop music (RBDS: Country) (lost 59 min ago)"));
        QCOMPARE(field(*window, "StatusEon"), QStringLiteral("D3 93 WDR 4, TP (lost 59 min ago)"));
        QCOMPARE(field(*window, "StatusPosition"),
                 QStringLiteral("48.117300° N, 11.516667° E (last known, 59 min ago)"));
        QVERIFY(screen.contains(window->frameGeometry()));
        expectNoLabelCut(*window);
    }

    // The numbers under the bars never run together, whatever the width: upright, on their
    // side or fewer of them. SBAS 120, 123 and 136 are the widest.
    void signalBarNumbersStayApart_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("allNumbers");
        QTest::newRow("wide") << 1000 << true;
        QTest::newRow("the window's") << 380 << false;
        QTest::newRow("narrow") << 260 << false;
        QTest::newRow("narrowest") << 200 << false;
    }

    void signalBarNumbersStayApart() {
        QFETCH(int, width);
        QFETCH(bool, allNumbers);
        WindowFixture f;
        StatusWindow* window = showWith(f, sixSystems(), 32);
        QVERIFY(window);
        SignalBars bars;
        bars.SetSatellites(window->findChild<SkyPlot*>()->Satellites());
        bars.resize(width, 170);
        const std::vector<SignalBars::Label> labels = bars.Labels();
        int numbers = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            numbers += labels[i].text.front().isDigit() ? 1 : 0;
            QVERIFY2(QRectF(bars.rect()).contains(labels[i].rect), qPrintable(labels[i].text));
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                QVERIFY2(!labels[i].rect.intersects(labels[j].rect),
                         qPrintable(labels[i].text + " and " + labels[j].text));
        }
        QVERIFY(numbers > 0);
        QCOMPARE(numbers == 32, allNumbers);
    }

    // Every level's colour stands out by 3:1 from the plot's and the bars' backgrounds.
    void snrColoursContrastWithTheBackground_data() {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("window");
        const QPalette light = QApplication::palette();
        QTest::newRow("light") << light.color(QPalette::Base) << light.color(QPalette::Window);
        QTest::newRow("dark") << QColor(0x2a, 0x2a, 0x2a) << QColor(0x35, 0x35, 0x35);
        QTest::newRow("white and black") << QColor(Qt::white) << QColor(Qt::black);
    }

    void snrColoursContrastWithTheBackground() {
        QFETCH(QColor, base);
        QFETCH(QColor, window);
        for (const QColor& background : {base, window}) {
            for (std::optional<int> snr : {std::optional<int>(), std::optional(10),
                                           std::optional(25), std::optional(35), std::optional(45)})
                QVERIFY2(contrast(SnrColour(snr, background), background) >= 3.0,
                         qPrintable(QStringLiteral("SNR %1 on %2")
                                        .arg(snr ? QString::number(*snr) : "unknown")
                                        .arg(background.name())));
        }
    }

    // A screen reader hears each value under its caption, and each satellite of the plots.
    void screenReadersHearValuesAndSatellites() {
        WindowFixture f;
        StatusWindow* window = showWith(f, epoch(), 6);
        QVERIFY(window);
        const auto heard = [](QObject* object, QAccessible::Text text) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
            return accessible ? accessible->text(text) : QStringLiteral("(not accessible)");
        };
        auto* fix = window->findChild<QLabel*>("StatusFix");
        QCOMPARE(heard(fix, QAccessible::Name), QStringLiteral("Fix"));
        QCOMPARE(heard(fix, QAccessible::Description), QStringLiteral("3D"));
        auto* position = window->findChild<QLabel*>("StatusPosition");
        QCOMPARE(heard(position, QAccessible::Name), QStringLiteral("Position"));
        QCOMPARE(heard(position, QAccessible::Description),
                 QStringLiteral("48.117300° N, 11.516667° E"));
        for (QLabel* value : window->findChildren<QLabel*>(QRegularExpression("^Status")))
            QVERIFY2(value->focusPolicy() & Qt::TabFocus, qPrintable(value->objectName()));

        auto* sky = window->findChild<SkyPlot*>();
        QCOMPARE(heard(sky, QAccessible::Name), QStringLiteral("Sky plot"));
        const QString skyHeard = heard(sky, QAccessible::Description);
        for (const char* satellite : {"G05 elevation 45°, azimuth 120°, SNR 44 dB-Hz, used",
                                      "G15 elevation 10°, azimuth 10°, SNR unknown, not used",
                                      "E11 elevation 75°, azimuth 180°, SNR 47 dB-Hz, used"})
            QVERIFY2(skyHeard.contains(QString::fromUtf8(satellite)), qPrintable(skyHeard));
        auto* bars = window->findChild<SignalBars*>();
        QCOMPARE(heard(bars, QAccessible::Name), QStringLiteral("Signal levels"));
        QCOMPARE(heard(bars, QAccessible::Description), skyHeard);
    }

    // The table sorts numbers as numbers, with unknown values last in both orders.
    void satelliteTableSorts_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<int>("unknown");
        for (auto [name, column, unknown] :
             {std::tuple{"elevation", int(SatelliteTableModel::Elevation), 0},
              std::tuple{"azimuth", int(SatelliteTableModel::Azimuth), 0},
              std::tuple{"SNR", int(SatelliteTableModel::Snr), 3}}) {
            QTest::addRow("%s ascending", name) << column << Qt::AscendingOrder << unknown;
            QTest::addRow("%s descending", name) << column << Qt::DescendingOrder << unknown;
        }
    }

    void satelliteTableSorts() {
        QFETCH(int, column);
        QFETCH(Qt::SortOrder, order);
        QFETCH(int, unknown);
        WindowFixture f;
        StatusWindow* window = showWith(f, sixSystems(), 32);
        QVERIFY(window);
        auto* table = window->findChild<QTableView*>("StatusSatelliteTable");
        table->sortByColumn(column, order);
        QStringList texts;
        QList<int> known;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QString text = table->model()->index(row, column).data().toString();
            texts << text;
            if (text != QStringLiteral("–")) {
                QVERIFY2(known.size() == row, qPrintable(texts.join(' ')));
                known << QString(text).remove(QStringLiteral("°")).toInt();
            }
        }
        QCOMPARE(known.size(), 32 - unknown);
        QList<int> sorted = known;
        std::sort(sorted.begin(), sorted.end());
        if (order == Qt::DescendingOrder)
            std::reverse(sorted.begin(), sorted.end());
        QCOMPARE(known, sorted);
    }

    // An update changes only the rows that changed, and of those whose age alone moved on only
    // the age, told in one signal (a view whose columns fit their contents measures every row
    // on each); satellites that come and go are rows inserted and removed.
    void satelliteTableChangesOnlyWhatChanged() {
        using namespace std::chrono_literals;
        const gnss::TimePoint start = gnss::Clock::now();
        std::vector<gnss::SignalReport> satellites = {
            {gnss::System::Gps, 5, 1, 45, 120, 44, true, gnss::Talker::GP, start},
            {gnss::System::Gps, 13, 1, 30, 250, 38, true, gnss::Talker::GP, start},
            {gnss::System::Glonass, 4, 0, 60, 45, 41, false, gnss::Talker::GL, start}};
        SatelliteTableModel model;
        model.SetSatellites(satellites, start);
        QCOMPARE(model.rowCount(), 3);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        model.SetSatellites(satellites, start + 900ms);
        QCOMPARE(changed.size(), 0);
        model.SetSatellites(satellites, start + 1100ms);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][0].toModelIndex().column(), int(SatelliteTableModel::Age));
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
        QCOMPARE(model.index(0, SatelliteTableModel::Age).data().toString(), QStringLiteral("1 s"));

        changed.clear();
        satellites[1].snr.reset();
        model.SetSatellites(satellites, start + 1200ms);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][0].toModelIndex().column(), 0);
        QCOMPARE(model.index(1, SatelliteTableModel::Snr).data().toString(), QStringLiteral("–"));

        changed.clear();
        satellites.erase(satellites.begin());
        satellites.push_back(
            {gnss::System::Galileo, 11, 0, 75, 180, 47, true, gnss::Talker::GA, start + 1200ms});
        model.SetSatellites(satellites, start + 1200ms);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 0);
        QStringList prns;
        for (int row = 0; row < model.rowCount(); ++row)
            prns << model.index(row, SatelliteTableModel::Prn).data().toString();
        QCOMPARE(prns, QStringList({"G13", "R04", "E11"}));
    }

    // Copy Position gives what maps take; the altitude is copied apart.
    void copiesPositionAndAltitudeApart() {
        WindowFixture f;
        StatusWindow* window = showWith(f, epoch(), 6);
        QVERIFY(window);
        window->CopyPosition();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("48.117300, 11.516667"));
        window->CopyAltitude();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("545.4"));
    }

    // GNSS values age by the model's clock, given to Refresh: a lost fix leaves the position
    // as last known at once, silence makes the fix unknown after the stale limit (three
    // reporting periods, at least 3 s), and sentences without a fix source make it unknown too;
    // used counts no GSA renewed are last known, and after ten silent seconds satellites and
    // their counts are gone.
    void gnssValuesShowTheirAge_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("fix");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("altitude");
        QTest::addColumn<QString>("used");
        const QString position = QStringLiteral("48.117300° N, 11.516667° E");
        const QString altitude = QStringLiteral("545.4 m, geoid 46.9 m");
        const QString time = QStringLiteral("2026-12-17 12:35:19 UTC");
        const QString used = QStringLiteral("GPS 2/3\nGLONASS 1/2\nGalileo 1/1");
        QTest::newRow("current") << "fix 0" << 2.9 << "3D" << time << position << altitude << used;
        QTest::newRow("fix lost") << "fix 0; nofix 1" << 1.5 << "no fix"
                                  << "2026-12-17 12:35:20 UTC"
                                  << position + " (last known, 1 s ago)"
                                  << altitude + " (last known, 1 s ago)" << used;
        QTest::newRow("silent") << "fix 0" << 12.4 << "unknown (no data for 12 s)"
                                << time + " (last known, 12 s ago)"
                                << position + " (last known, 12 s ago)"
                                << altitude + " (last known, 12 s ago)" << QStringLiteral("–");
        QTest::newRow("fix no longer reported")
            << "fix 0; gsv 1; gsv 2; gsv 3; gsv 4; gsv 5" << 5.5 << "unknown (not reported for 5 s)"
            << time + " (last known, 5 s ago)" << position + " (last known, 5 s ago)"
            << altitude + " (last known, 5 s ago)"
            << QStringLiteral("GPS 2/10\nSBAS 0/3\nGLONASS 1/6\nGalileo 1/6\nBeiDou 0/5\nQZSS 0/2 "
                              "(last known, 5 s ago)");
    }

    void gnssValuesShowTheirAge() {
        QFETCH(QString, events);
        QFETCH(double, at);
        QFETCH(QString, fix);
        QFETCH(QString, time);
        QFETCH(QString, position);
        QFETCH(QString, altitude);
        QFETCH(QString, used);
        ReceiverStatus status(ReceiverStatus::Clock::now());
        const WindowClock liveClock;
        StatusWindow window(status, liveClock);
        const TimePoint start = ReceiverStatus::Clock::now();
        play(status, events, start);
        window.Refresh(after(start, at));
        expectShown(window, "StatusFix", fix);
        expectShown(window, "StatusTime", time);
        expectShown(window, "StatusPosition", position);
        expectShown(window, "StatusAltitude", altitude);
        expectShown(window, "StatusSatellites", used);
    }

    // The station is lost 3 s after its last group: what it sent says so. Received again,
    // what it has not sent since is last known; the clock time, sent once a minute, is last
    // known once older than 70 s.
    void rdsValuesShowTheirAge_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("pi");
        QTest::addColumn<QString>("ps");
        QTest::addColumn<QString>("radioText");
        QTest::addColumn<QString>("clock");
        const QString clock = QStringLiteral("2026-12-17 18:45 (UTC+01:00)");
        QString minute;
        for (int second = 1; second <= 75; ++second)
            minute += QStringLiteral("; ps %1").arg(second);
        QTest::newRow("received") << "station 0; station 0.5" << 3.4 << "D3 92"
                                  << "WDR 2"
                                  << "Kelvora test" << clock;
        QTest::newRow("silent") << "station 0; station 0.5" << 10.0 << "D3 92 (lost 6 s ago)"
                                << "WDR 2 (lost 6 s ago)"
                                << "Kelvora test (lost 6 s ago)" << clock + " (lost 6 s ago)";
        QTest::newRow("received again")
            << "station 0; station 0.5; ps 10; ps 10.1" << 10.2 << "D3 92"
            << "WDR 2"
            << "Kelvora test (last known, 9 s ago)" << clock + " (last known, 9 s ago)";
        QTest::newRow("clock time of the last minute")
            << "station 0; station 0.5" + minute << 70.4 << "D3 92"
            << "WDR 2"
            << "Kelvora test" << clock;
        QTest::newRow("clock time older") << "station 0; station 0.5" + minute << 75.6 << "D3 92"
                                          << "WDR 2"
                                          << "Kelvora test" << clock + " (last known, 1 min ago)";
    }

    void rdsValuesShowTheirAge() {
        QFETCH(QString, events);
        QFETCH(double, at);
        QFETCH(QString, pi);
        QFETCH(QString, ps);
        QFETCH(QString, radioText);
        QFETCH(QString, clock);
        ReceiverStatus status(ReceiverStatus::Clock::now());
        const WindowClock liveClock;
        StatusWindow window(status, liveClock);
        const TimePoint start = ReceiverStatus::Clock::now();
        play(status, events, start);
        window.Refresh(after(start, at));
        expectShown(window, "StatusPi", pi);
        expectShown(window, "StatusPs", ps);
        expectShown(window, "StatusRadioText", radioText);
        expectShown(window, "StatusClock", clock);
    }

    // The reception line measures the station from its first group on: the share of the
    // groups sent once it has been received for five seconds, and nothing after a tuner change
    // until the next station comes.
    void showsReceptionQuality_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<bool>("retuned");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("reception");
        QString sixSeconds;
        for (int second = 0; second <= 6; ++second)
            sixSeconds += QStringLiteral("station %1;").arg(second);
        QTest::newRow("no station") << "" << false << 1.0 << QStringLiteral("–");
        QTest::newRow("half a second")
            << "station 0; station 0.5" << false << 1.0
            << "PS in 0.0 s, RadioText in 0.0 s, 0 repeated, 0 of 16 segments out of sequence";
        // Fifty groups in the window's last 4.9 s, ten each second.
        QTest::newRow("six seconds, ten groups a second")
            << sixSeconds << false << 6.0
            << "10.2 groups/s of 11.4 (89 %), PS in 0.0 s, RadioText in 0.0 s, 0 repeated, 0 of "
               "56 segments out of sequence";
        QTest::newRow("retuned") << sixSeconds << true << 6.0 << QStringLiteral("–");
    }

    void showsReceptionQuality() {
        QFETCH(QString, events);
        QFETCH(bool, retuned);
        QFETCH(double, at);
        QFETCH(QString, reception);
        // A start on a whole second, so that the rate's 100 ms slots fall alike in every run.
        const TimePoint start{std::chrono::hours(1)};
        ReceiverStatus status(start);
        const WindowClock liveClock;
        StatusWindow window(status, liveClock);
        play(status, events, start);
        if (retuned)
            status.TunerChanged(after(start, at));
        window.Refresh(after(start, at));
        expectShown(window, "StatusReception", reception);
    }

    // The figures of the further groups in words, aged as the others: lost with the station,
    // last known when the station, received again, has not sent them since.
    void furtherRdsValuesShowTheirAge_data() {
        QTest::addColumn<QString>("events");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString received = QStringLiteral("station 0; further 0.1");
        QTest::newRow("long PS") << received << 1.0 << "StatusLongPs"
                                 << QStringLiteral("WDR 2 \u2764");
        QTest::newRow("PTYN") << received << 1.0 << "StatusPtyn"
                              << "Rock";
        QTest::newRow("RT+ item") << received << 1.0 << "StatusRtPlusItem"
                                  << QStringLiteral("Kelvora \u2013 test");
        QTest::newRow("country") << received << 1.0 << "StatusCountry"
                                 << "Germany (D, E0)";
        QTest::newRow("language") << received << 1.0 << "StatusLanguage"
                                  << "German (08)";
        QTest::newRow("PIN") << received << 1.0 << "StatusPin"
                             << "18th, 14:30";
        QTest::newRow("DI and versions") << received << 1.0 << "StatusDi"
                                         << "mono; 0A, 2A";
        QTest::newRow("ODA, one a line")
            << received << 1.0 << "StatusOda"
            << "RDS-TMC (ALERT-C) (CD46) in 8A\nRadioText Plus (4BD7) in 11A";
        QTest::newRow("other networks") << received << 1.0 << "StatusEon"
                                        << "D3 93 WDR 4, TP";
        QTest::newRow("RBDS call letters of a European PI code")
            << received << 1.0 << "StatusCallLetters"
            << "unknown";
        QTest::newRow("lost") << received << 7.2 << "StatusEon"
                              << "D3 93 WDR 4, TP (lost 4 s ago)";
        QTest::newRow("received again: the long PS last known")
            << received + "; station 10" << 10.2 << "StatusLongPs"
            << QStringLiteral("WDR 2 \u2764 (last known, 10 s ago)");
        QTest::newRow("received again: the call letters with the PI code")
            << received + "; station 10" << 10.2 << "StatusCallLetters"
            << "unknown";
    }

    void furtherRdsValuesShowTheirAge() {
        QFETCH(QString, events);
        QFETCH(double, at);
        QFETCH(QString, name);
        QFETCH(QString, text);
        ReceiverStatus status(ReceiverStatus::Clock::now());
        const WindowClock liveClock;
        StatusWindow window(status, liveClock);
        const TimePoint start = ReceiverStatus::Clock::now();
        play(status, events, start);
        window.Refresh(after(start, at));
        expectShown(window, qPrintable(name), text);
    }

    // A tuner command written by any send path loses the station at once; other commands do
    // not.
    void tunerCommandsLoseTheStation_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hexText");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("ps");
        QTest::newRow("Set Freq.")
            << "ButtonFreq" << QString() << QByteArray("FF 46 69 78 46") << "WDR 2 (lost 0 s ago)";
        QTest::newRow("Send 02, radio off")
            << "SendButton2" << QString() << QByteArray("FF 46 00 78 46") << "WDR 2 (lost 0 s ago)";
        QTest::newRow("Send HEX, after another command")
            << "SendButton3"
            << "FF56787856FF46107846" << QByteArray("FF 56 78 78 56 FF 46 10 78 46")
            << "WDR 2 (lost 0 s ago)";
        QTest::newRow("Send 01, start")
            << "SendButton1" << QString() << QByteArray("FF 56 78 78 56") << "WDR 2";
        QTest::newRow("Send NMEA")
            << "SendButton4" << QString() << sentence("PSRF103,05,00,01,01").toHex(' ').toUpper()
            << "WDR 2";
    }

    void tunerCommandsLoseTheStation() {
        QFETCH(QString, button);
        QFETCH(QString, hexText);
        QFETCH(QByteArray, sent);
        QFETCH(QString, ps);
        WindowFixture f;
        f.open();
        f.form1->ShowStatusWindow();
        auto* window = f.form1->findChild<StatusWindow*>();
        f.pty.write(station() + station());
        QVERIFY(serveUntil([&] { return f.form1->GetReceiverStatus().Rds().TotalGroups() == 20; },
                           5000));
        window->Refresh();
        expectShown(*window, "StatusPs", QStringLiteral("WDR 2"));
        if (!hexText.isNull())
            f.control<QLineEdit>("Edit31")->setText(hexText);
        f.click(qPrintable(button));
        QCOMPARE(f.pty.read(sent.count(' ') + 1).toHex(' ').toUpper(), sent);
        window->Refresh();
        expectShown(*window, "StatusPs", ps);
    }

    // The port line follows the port: opened, receiving, and closed by the user or by the
    // device going away.
    void showsThePortsState_data() {
        QTest::addColumn<bool>("deviceGone");
        QTest::newRow("closed with the button") << false;
        QTest::newRow("device gone") << true;
    }

    void showsThePortsState() {
        QFETCH(bool, deviceGone);
        WindowFixture f;
        f.form1->ShowStatusWindow();
        auto* window = f.form1->findChild<StatusWindow*>();
        expectShown(*window, "StatusPort", QStringLiteral("closed"));
        f.open();
        window->Refresh();
        expectShown(*window, "StatusPort", QStringLiteral("COM1 open"));
        f.pty.write(epoch());
        QVERIFY(serveUntil([&] { return field(*window, "StatusPort") == "COM1 open, receiving"; },
                           3000));
        if (deviceGone) {
            const auto box = answerNextMessageBox(QStringLiteral("PortLost"));
            f.pty.closeMaster();
            QVERIFY(serveUntil([&] { return !f.form1->IsPortOpen() && box->shown; }, 3000));
        } else {
            f.click("OpenCloseButton");
        }
        window->Refresh();
        expectShown(*window, "StatusPort", QStringLiteral("COM1 closed 0 s ago"));
    }

    // Opened, the window puts no text cursor in a value: the satellite table has the focus.
    void opensWithTheFocusOnTheTable() {
        WindowFixture f;
        f.form1->ShowStatusWindow();
        auto* window = f.form1->findChild<StatusWindow*>();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QCOMPARE(QApplication::focusWidget(),
                 window->findChild<QTableView*>("StatusSatelliteTable"));
    }

    // Greyed values stand out by 3:1 from the background and differ from current ones, in a
    // light and a dark palette.
    void greyedValuesStayReadable_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::palette();
        QTest::newRow("dark") << QPalette(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    }

    void greyedValuesStayReadable() {
        QFETCH(QPalette, palette);
        ReceiverStatus status(ReceiverStatus::Clock::now());
        const WindowClock liveClock;
        StatusWindow window(status, liveClock);
        window.setPalette(palette);
        const TimePoint start = ReceiverStatus::Clock::now();
        play(status, "fix 0; nofix 1", start);
        window.Refresh(after(start, 1.5));
        auto* greyed = window.findChild<QLabel*>("StatusPosition");
        auto* current = window.findChild<QLabel*>("StatusFix");
        QCOMPARE(greyed->foregroundRole(), QPalette::PlaceholderText);
        const QColor background = palette.color(QPalette::Window);
        QVERIFY2(contrast(drawnColour(*greyed), background) >= 3.0,
                 qPrintable(drawnColour(*greyed).name()));
        QVERIFY(drawnColour(*greyed) != drawnColour(*current));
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
