#include "history_views.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace kelvora::history_views {

namespace {

using history::CycleRecord;

double secondsBetween(gnss::TimePoint from, gnss::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

QString nameOf(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<double> optionalDouble(std::optional<int> value) {
    return value ? std::optional<double>(*value) : std::nullopt;
}

// Thinned records lie further apart than one cycle; the line still joins them.
double joinWithin(std::span<const CycleRecord> records) {
    std::uint32_t cycles = 1;
    for (const CycleRecord& record : records)
        cycles = std::max(cycles, record.Cycles());
    return 2.5 * cycles;
}

// A satellite's place in tables indexed by system and number (0 to 255, as a signal sample keeps
// it), in the order of SatelliteKey.
constexpr std::size_t kNumbers = 256;

std::size_t indexOf(gnss::System system, int svid) {
    return static_cast<std::size_t>(system) * kNumbers + static_cast<std::size_t>(svid);
}

} // namespace

std::vector<SatelliteKey> StrongestSatellites(std::span<const CycleRecord> records,
                                              std::size_t count) {
    // Flat tables rather than maps: a day holds some four million signals.
    struct Sum {
        double snr = 0;
        double cycles = 0;
    };
    std::vector<Sum> sums(gnss::kSystemCount * kNumbers);
    std::vector<int> best(sums.size());
    std::vector<std::size_t> bestIn(sums.size(), 0); // 1 + the record it is the best of
    std::vector<std::size_t> seen;
    seen.reserve(CycleRecord::kMaxSignals);
    std::size_t number = 0;
    for (const CycleRecord& record : records) {
        ++number;
        seen.clear();
        for (std::size_t i = 0; i < record.SignalCount(); ++i) {
            const history::SignalSample& signal = record.SignalAt(i);
            const auto snr = signal.Snr();
            if (!snr)
                continue;
            const std::size_t index = indexOf(signal.System(), signal.Svid());
            if (bestIn[index] != number) {
                bestIn[index] = number;
                best[index] = *snr;
                seen.push_back(index);
            } else {
                best[index] = std::max(best[index], *snr);
            }
        }
        for (const std::size_t index : seen) {
            sums[index].snr += double(best[index]) * record.Cycles();
            sums[index].cycles += record.Cycles();
        }
    }
    std::vector<std::pair<double, SatelliteKey>> means;
    for (std::size_t index = 0; index < sums.size(); ++index)
        if (sums[index].cycles > 0)
            means.emplace_back(sums[index].snr / sums[index].cycles,
                               SatelliteKey{gnss::System(index / kNumbers), int(index % kNumbers)});
    std::stable_sort(means.begin(), means.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<SatelliteKey> keys;
    for (std::size_t i = 0; i < means.size() && i < count; ++i)
        keys.push_back(means[i].second);
    return keys;
}

// One pass over the records for all series: a day of records is 50 MB, which a pass per series
// would read some twenty times.
views::TimeChartData ChartDataOf(std::span<const CycleRecord> records,
                                 std::span<const SatelliteKey> satellites) {
    views::TimeChartData data;
    if (records.empty())
        return data;
    const auto series = [&records](QString name) {
        views::ChartSeries line{std::move(name), QColor(), {}};
        line.samples.reserve(records.size());
        return line;
    };

    views::ChartPanel snr{QStringLiteral("SNR (dB-Hz)"), {}};
    for (const SatelliteKey& key : satellites)
        snr.series.push_back(
            series(QStringLiteral("%1 %2").arg(nameOf(Name(key.system))).arg(key.svid)));
    snr.series.push_back(series(QStringLiteral("Mean of used")));

    views::ChartPanel counts{QStringLiteral("Satellites"), {}};
    std::vector<gnss::System> shown; // the systems seen: a series each of used and in view
    for (const gnss::System system : gnss::kSystems) {
        const bool seen = std::any_of(records.begin(), records.end(), [system](const auto& r) {
            return r.InView(system).value_or(0) > 0 || r.Used(system).value_or(0) > 0;
        });
        if (!seen)
            continue;
        shown.push_back(system);
        const QString name = nameOf(Name(system));
        counts.series.push_back(series(name + QStringLiteral(" used")));
        counts.series.push_back(series(name + QStringLiteral(" in view")));
    }

    views::ChartPanel dop{QStringLiteral("DOP"), {}};
    dop.series.push_back(series(QStringLiteral("HDOP")));
    dop.series.push_back(series(QStringLiteral("PDOP")));
    data.fixes.reserve(records.size());

    // Which of the satellites a signal is of, by indexOf; the first of any that are named twice.
    std::vector<int> wanted(gnss::kSystemCount * kNumbers, -1);
    std::vector<std::size_t> firstNamed(satellites.size());
    for (std::size_t k = 0; k < satellites.size(); ++k) {
        firstNamed[k] = k;
        if (satellites[k].svid < 0 || std::size_t(satellites[k].svid) >= kNumbers)
            continue; // no signal has such a number
        int& first = wanted[indexOf(satellites[k].system, satellites[k].svid)];
        if (first >= 0)
            firstNamed[k] = std::size_t(first);
        else
            first = int(k);
    }
    std::vector<std::optional<int>> strongest(satellites.size());
    const gnss::TimePoint first = records.front().Time();
    for (const CycleRecord& record : records) {
        const double time = secondsBetween(first, record.Time());
        // A satellite's SNR in the cycle is that of its strongest signal.
        std::fill(strongest.begin(), strongest.end(), std::nullopt);
        int usedSum = 0;
        int usedCount = 0;
        for (std::size_t i = 0; i < record.SignalCount(); ++i) {
            const history::SignalSample& signal = record.SignalAt(i);
            const auto level = signal.Snr();
            if (!level)
                continue;
            if (signal.Used().value_or(false)) {
                usedSum += *level;
                ++usedCount;
            }
            if (const int k = wanted[indexOf(signal.System(), signal.Svid())];
                k >= 0 && (!strongest[std::size_t(k)] || *level > *strongest[std::size_t(k)]))
                strongest[std::size_t(k)] = level;
        }
        for (std::size_t k = 0; k < satellites.size(); ++k)
            snr.series[k].samples.push_back({time, optionalDouble(strongest[firstNamed[k]])});
        snr.series.back().samples.push_back(
            {time, usedCount ? std::optional<double>(double(usedSum) / usedCount) : std::nullopt});
        for (std::size_t s = 0; s < shown.size(); ++s) {
            counts.series[2 * s].samples.push_back({time, optionalDouble(record.Used(shown[s]))});
            counts.series[2 * s + 1].samples.push_back(
                {time, optionalDouble(record.InView(shown[s]))});
        }
        dop.series[0].samples.push_back({time, record.Hdop()});
        dop.series[1].samples.push_back({time, record.Pdop()});
        data.fixes.push_back({time, record.Dimension(), record.Quality()});
    }
    data.panels.push_back(std::move(snr));
    data.panels.push_back(std::move(counts));
    data.panels.push_back(std::move(dop));
    data.joinWithin = joinWithin(records);
    return data;
}

views::DeviationData DeviationDataOf(std::span<const CycleRecord> records,
                                     const std::optional<history::Reference>& reference,
                                     std::uint64_t version) {
    const history::PositionStatistics statistics =
        history::PositionStatisticsOf(records, reference);
    views::DeviationData data;
    data.version = version;
    views::DeviationFigures& figures = data.figures;
    figures.cep50 = statistics.cep50;
    figures.cep95 = statistics.cep95;
    figures.twoDrms = statistics.twoDrms;
    figures.meanOffset = statistics.meanOffset;
    figures.meanBearing = statistics.meanBearing;
    figures.altitudeMean = statistics.altitudeMean;
    if (statistics.altitudeLow && statistics.altitudeHigh)
        figures.altitudeSpread95 = *statistics.altitudeHigh - *statistics.altitudeLow;
    figures.fixes2D = static_cast<std::size_t>(statistics.fixes2d);
    figures.fixes3D = static_cast<std::size_t>(statistics.fixes3d);

    const std::optional<history::Reference> centre = reference ? reference : statistics.mean;
    if (!centre)
        return data;
    for (const CycleRecord& record : records) {
        if (record.Dimension() == gnss::FixDimension::NoFix || !record.HasPosition())
            continue;
        const history::EastNorth point =
            history::ToEastNorth(*centre, *record.Latitude(), *record.Longitude());
        data.points.push_back(
            {point.east, point.north, record.Dimension() == gnss::FixDimension::ThreeD});
    }
    return data;
}

views::SignalMapData SignalMapDataOf(const history::SignalMap& map) {
    views::SignalMapData data;
    data.azimuthCells = int(history::SignalMap::kAzimuthCells);
    data.elevationCells = int(history::SignalMap::kElevationCells);
    data.meanSnr.reserve(history::SignalMap::kAzimuthCells * history::SignalMap::kElevationCells);
    for (std::size_t e = 0; e < history::SignalMap::kElevationCells; ++e)
        for (std::size_t a = 0; a < history::SignalMap::kAzimuthCells; ++a)
            data.meanSnr.push_back(map.Mean(a, e));
    return data;
}

std::vector<views::TtffTrial> TtffTrialsOf(std::span<const history::Trial> trials) {
    using Outcome = history::Trial::Outcome;
    const auto seconds = [](const std::optional<std::chrono::milliseconds>& time) {
        return time ? std::optional<double>(double(time->count()) / 1000.0) : std::nullopt;
    };
    std::vector<views::TtffTrial> rows;
    int number = 0;
    for (const history::Trial& trial : trials) {
        views::TtffTrial row;
        row.start = QStringLiteral("%1: %2").arg(++number).arg(nameOf(Name(trial.kind)));
        row.toTwoD = seconds(trial.to2d);
        row.toThreeD = seconds(trial.to3d);
        switch (trial.outcome) {
        case Outcome::Running:
            row.state = views::TtffTrial::State::Running;
            break;
        case Outcome::TimedOut:
            row.state = views::TtffTrial::State::TimedOut;
            break;
        case Outcome::Abandoned:
            row.start += QStringLiteral(" (abandoned)");
            row.state = views::TtffTrial::State::Done;
            break;
        case Outcome::Fixed:
            row.state = views::TtffTrial::State::Done;
            break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kelvora::history_views
