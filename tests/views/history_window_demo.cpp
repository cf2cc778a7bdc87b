// Shows the Receiver History window with an hour of made-up data, for looking at the views and
// taking screenshots of them; not a test that runs by itself and not installed.
//   kelvora-history-demo [--tab N] [--dark]

#include "history_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

using namespace kelvora::views;
using kelvora::gnss::FixDimension;
using kelvora::gnss::FixQuality;

namespace {

// One sample is made per second, so this is both the number of steps and the length of the time
// axis.
constexpr int kSeconds = 3600;
constexpr int kSatellites = 12;
constexpr double kDegree = std::numbers::pi / 180;

// A fix is lost for 6 s every 2 minutes.
bool inOutage(int t) {
    // The first gap covers seconds 100 to 105, the next 220 to 225.
    return t % 120 >= 100 && t % 120 < 106;
}

// Both angles are in degrees; an elevation of zero or less means the satellite is not visible.
struct Sky {
    double azimuth = 0;
    double elevation = 0;
};

// Each satellite crosses the sky on a path of its own: it rises, culminates and sets within some
// hours, so that within an hour some rise and some set.
Sky satelliteAt(int satellite, int t) {
    // The phase is in radians, and the satellite is up while its sine is positive. Satellite 3
    // starts at 2.7, about 32 degrees high, and after an hour has reached about 3.37, past pi, so
    // it has set at about -17 degrees.
    const double phase = satellite * 0.9 + t / 7000.0 * (1 + 0.1 * satellite);
    return {std::fmod(satellite * 37.0 + t / 60.0 * (0.5 + 0.05 * satellite), 360.0),
            75 * std::sin(phase)};
}

// Buildings to the north: signals from azimuths 320 to 40 degrees below 35 degrees arrive weak.
double snrFor(Sky sky, std::mt19937& random) {
    std::normal_distribution<double> noise(0, 1.5);
    const bool shadowed = (sky.azimuth > 320 || sky.azimuth < 40) && sky.elevation < 35;
    // At 20 degrees elevation the open sky gives 28 + 4.4 = 32.4 before noise, and the shadowed
    // north 18.4.
    return 28 + 0.22 * sky.elevation - (shadowed ? 14 : 0) + noise(random);
}

struct Synthetic {
    TimeChartData chart;
    DeviationData deviation;
    SignalMapData signal;
};

// The values are taken by copy, so sorting leaves the caller's order alone. The share is cut down
// to an index: of 10 values, 0.5 picks index 5 and 0.95 index 9. The upper bound keeps a share of
// 1 on the last value.
std::optional<double> quantile(std::vector<double> values, double share) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * values.size()))];
}

Synthetic anHour() {
    // The fixed seed makes each run draw the same picture, so screenshots can be compared.
    std::mt19937 random(5);
    std::normal_distribution<double> jitter(0, 0.6);
    Synthetic out;
    ChartSeries meanSnr{QStringLiteral("mean SNR"), {}, {}};
    ChartSeries bestSnr{QStringLiteral("highest SNR"), {}, {}};
    ChartSeries used{QStringLiteral("used"), {}, {}};
    ChartSeries inView{QStringLiteral("in view"), {}, {}};
    ChartSeries hdop{QStringLiteral("HDOP"), {}, {}};
    ChartSeries pdop{QStringLiteral("PDOP"), {}, {}};
    // The sky grid is stored flat, one run of azimuth cells per elevation band: cell (a, e) is at
    // e * azimuthCells + a. Sums and counts share this index, and the means are taken after the
    // loop.
    std::vector<double> sums(std::size_t(out.signal.azimuthCells * out.signal.elevationCells));
    std::vector<int> counts(sums.size());
    double east = 0;
    double north = 0;
    std::vector<double> radii;
    for (int t = 0; t < kSeconds; ++t) {
        const double time = t;
        int visible = 0;
        double total = 0;
        double best = 0;
        for (int s = 0; s < kSatellites; ++s) {
            const Sky sky = satelliteAt(s, t);
            if (sky.elevation <= 0)
                continue;
            const double snr = snrFor(sky, random);
            ++visible;
            total += snr;
            best = std::max(best, snr);
            // The angle's share of the full range picks the cell, so azimuth 90 falls a quarter of
            // the way along. The bound keeps a value at the very edge in the last cell.
            const int a = std::min(out.signal.azimuthCells - 1,
                                   int(sky.azimuth / 360 * out.signal.azimuthCells));
            const int e = std::min(out.signal.elevationCells - 1,
                                   int(sky.elevation / 90 * out.signal.elevationCells));
            sums[std::size_t(e * out.signal.azimuthCells + a)] += snr;
            ++counts[std::size_t(e * out.signal.azimuthCells + a)];
        }
        // Four visible satellites give a 2D fix, five or more a 3D one; during an outage there is
        // none, however many are visible.
        const bool fix = !inOutage(t) && visible >= 4;
        const bool threeD = fix && visible >= 5;
        // Turns a figure that exists only with a fix into an empty sample without one. The sample
        // is still added, so each series has an entry for each second.
        const auto known = [&](double value) {
            return fix ? std::optional<double>(value) : std::nullopt;
        };
        meanSnr.samples.push_back({time, visible ? std::optional(total / visible) : std::nullopt});
        bestSnr.samples.push_back({time, visible ? std::optional(best) : std::nullopt});
        inView.samples.push_back({time, double(visible)});
        used.samples.push_back({time, known(std::max(0, visible - 1))});
        hdop.samples.push_back({time, known(5.0 / std::max(1, visible))});
        pdop.samples.push_back({time, known(8.0 / std::max(1, visible))});
        out.chart.fixes.push_back(
            {time, fix ? (threeD ? FixDimension::ThreeD : FixDimension::TwoD) : FixDimension::NoFix,
             fix ? FixQuality::Autonomous : FixQuality::None});
        // The fix wanders slowly around a point a little east of the reference.
        east = 0.995 * east + 0.005 * 1.2 + 0.15 * jitter(random);
        north = 0.995 * north + 0.15 * jitter(random);
        if (fix) {
            // This second jitter is scatter of the single fix and is not carried into the next
            // step.
            const double e = east + jitter(random);
            const double n = north + jitter(random);
            out.deviation.points.push_back({e, n, threeD});
            radii.push_back(std::hypot(e, n));
        }
    }
    // The series are copied into the panels, so this has to follow the loop that fills them.
    out.chart.panels = {{QStringLiteral("Signal, dB-Hz"), {meanSnr, bestSnr}},
                        {QStringLiteral("Satellites"), {used, inView}},
                        {QStringLiteral("Dilution of precision"), {hdop, pdop}}};
    // A cell no satellite crossed stays empty instead of showing a mean of zero.
    for (std::size_t i = 0; i < sums.size(); ++i)
        out.signal.meanSnr.push_back(counts[i] ? std::optional(sums[i] / counts[i]) : std::nullopt);

    DeviationFigures& figures = out.deviation.figures;
    figures.cep50 = quantile(radii, 0.5);
    figures.cep95 = quantile(radii, 0.95);
    double sumSquares = 0;
    double sumEast = 0;
    double sumNorth = 0;
    for (const DeviationPoint& point : out.deviation.points) {
        sumSquares += point.east * point.east + point.north * point.north;
        sumEast += point.east;
        sumNorth += point.north;
        (point.threeD ? figures.fixes3D : figures.fixes2D) += 1;
    }
    // The divisions below need at least one fix. Second 0 already provides it, with seven
    // satellites above the horizon.
    const double count = double(out.deviation.points.size());
    figures.twoDrms = 2 * std::sqrt(sumSquares / count);
    figures.meanOffset = std::hypot(sumEast / count, sumNorth / count);
    // With east as the first argument the angle counts clockwise from north. Adding 360 and taking
    // the remainder removes negatives: an offset due west gives -90 and becomes 270.
    figures.meanBearing = std::fmod(std::atan2(sumEast, sumNorth) / kDegree + 360, 360.0);
    out.deviation.version = 1;
    return out;
}

// Colours set without a group apply to all of them, so disabled controls look like enabled ones
// here.
QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b2b2b));
    palette.setColor(QPalette::WindowText, QColor(0xe0e0e0));
    palette.setColor(QPalette::Base, QColor(0x1e1e1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2b2b2b));
    palette.setColor(QPalette::Text, QColor(0xe0e0e0));
    palette.setColor(QPalette::Button, QColor(0x353535));
    palette.setColor(QPalette::ButtonText, QColor(0xe0e0e0));
    palette.setColor(QPalette::Highlight, QColor(0x2a82da));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::ToolTipBase, QColor(0x353535));
    palette.setColor(QPalette::ToolTipText, QColor(0xe0e0e0));
    palette.setColor(QPalette::PlaceholderText, QColor(0x909090));
    return palette;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("The tab shown first."),
                                 QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("A dark Fusion palette."));
    parser.addOption(tab);
    parser.addOption(dark);
    parser.process(app);
    if (parser.isSet(dark)) {
        // Fusion paints from the palette, which a native style may partly ignore.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }

    HistoryWindow window;
    Synthetic data = anHour();
    // The parts are moved out one by one, so data is not to be read after these calls.
    window.SetTimeChart(std::move(data.chart));
    window.SetDeviation(std::move(data.deviation));
    window.SetSignalMap(std::move(data.signal));
    // The trial that timed out has no times, which shows how the view treats missing values.
    window.SetTtffTrials(
        {{QStringLiteral("cold start 12:04:10"), 31.0, 34.5, TtffTrial::State::Done},
         {QStringLiteral("warm start 12:20:02"), 22.0, 23.0, TtffTrial::State::Done},
         {QStringLiteral("cold start 12:41:37"), std::nullopt, std::nullopt,
          TtffTrial::State::TimedOut}});
    // Text that is not a number becomes 0, the first tab, and Qt ignores an index beyond the last.
    window.Tabs()->setCurrentIndex(parser.value(tab).toInt());
    // Without a window manager a maximised window keeps its size: it is given the screen's.
    window.resize(window.screen()->availableSize());
    window.show();
    return QApplication::exec();
}
