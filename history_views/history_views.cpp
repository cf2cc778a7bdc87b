#include "history_views.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <map>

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

// The strongest signal of the satellite in this cycle.
std::optional<int> snrOf(const CycleRecord& record, const SatelliteKey& key) {
    std::optional<int> best;
    for (std::size_t i = 0; i < record.SignalCount(); ++i) {
        const history::SignalSample& signal = record.SignalAt(i);
        if (signal.System() != key.system || signal.Svid() != key.svid)
            continue;
        if (const auto snr = signal.Snr(); snr && (!best || *snr > *best))
            best = snr;
    }
    return best;
}

std::optional<double> meanUsedSnr(const CycleRecord& record) {
    int sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < record.SignalCount(); ++i) {
        const history::SignalSample& signal = record.SignalAt(i);
        const auto snr = signal.Snr();
        if (snr && signal.Used().value_or(false)) {
            sum += *snr;
            ++count;
        }
    }
    return count ? std::optional<double>(double(sum) / count) : std::nullopt;
}

// Thinned records lie further apart than one cycle; the line still joins them.
double joinWithin(std::span<const CycleRecord> records) {
    std::uint32_t cycles = 1;
    for (const CycleRecord& record : records)
        cycles = std::max(cycles, record.Cycles());
    return 2.5 * cycles;
}

template <class ValueOf>
views::ChartSeries seriesOf(QString name, std::span<const CycleRecord> records,
                            const std::vector<double>& times, ValueOf valueOf) {
    views::ChartSeries series{std::move(name), QColor(), {}};
    series.samples.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        series.samples.push_back({times[i], valueOf(records[i])});
    return series;
}

views::ChartPanel snrPanel(std::span<const CycleRecord> records, const std::vector<double>& times,
                           std::span<const SatelliteKey> satellites) {
    views::ChartPanel panel{QStringLiteral("SNR (dB-Hz)"), {}};
    for (const SatelliteKey& key : satellites) {
        const QString name = QStringLiteral("%1 %2").arg(nameOf(Name(key.system))).arg(key.svid);
        panel.series.push_back(seriesOf(name, records, times, [&key](const CycleRecord& record) {
            return optionalDouble(snrOf(record, key));
        }));
    }
    panel.series.push_back(seriesOf(QStringLiteral("Mean of used"), records, times, meanUsedSnr));
    return panel;
}

views::ChartPanel satellitePanel(std::span<const CycleRecord> records,
                                 const std::vector<double>& times) {
    views::ChartPanel panel{QStringLiteral("Satellites"), {}};
    for (const gnss::System system : gnss::kSystems) {
        const bool seen = std::any_of(records.begin(), records.end(), [system](const auto& r) {
            return r.InView(system).value_or(0) > 0 || r.Used(system).value_or(0) > 0;
        });
        if (!seen)
            continue;
        const QString name = nameOf(Name(system));
        panel.series.push_back(seriesOf(
            name + QStringLiteral(" used"), records, times,
            [system](const CycleRecord& record) { return optionalDouble(record.Used(system)); }));
        panel.series.push_back(seriesOf(
            name + QStringLiteral(" in view"), records, times,
            [system](const CycleRecord& record) { return optionalDouble(record.InView(system)); }));
    }
    return panel;
}

views::ChartPanel dopPanel(std::span<const CycleRecord> records, const std::vector<double>& times) {
    views::ChartPanel panel{QStringLiteral("DOP"), {}};
    panel.series.push_back(seriesOf(QStringLiteral("HDOP"), records, times,
                                    [](const CycleRecord& record) { return record.Hdop(); }));
    panel.series.push_back(seriesOf(QStringLiteral("PDOP"), records, times,
                                    [](const CycleRecord& record) { return record.Pdop(); }));
    return panel;
}

} // namespace

std::vector<SatelliteKey> StrongestSatellites(std::span<const CycleRecord> records,
                                              std::size_t count) {
    struct Sum {
        double snr = 0;
        double cycles = 0;
    };
    std::map<SatelliteKey, Sum> sums;
    for (const CycleRecord& record : records) {
        std::map<SatelliteKey, int> best;
        for (std::size_t i = 0; i < record.SignalCount(); ++i) {
            const history::SignalSample& signal = record.SignalAt(i);
            if (const auto snr = signal.Snr()) {
                int& strongest = best[{signal.System(), signal.Svid()}];
                strongest = std::max(strongest, *snr);
            }
        }
        for (const auto& [key, snr] : best) {
            sums[key].snr += double(snr) * record.Cycles();
            sums[key].cycles += record.Cycles();
        }
    }
    std::vector<std::pair<double, SatelliteKey>> means;
    for (const auto& [key, sum] : sums)
        means.emplace_back(sum.snr / sum.cycles, key);
    std::stable_sort(means.begin(), means.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<SatelliteKey> keys;
    for (std::size_t i = 0; i < means.size() && i < count; ++i)
        keys.push_back(means[i].second);
    return keys;
}

views::TimeChartData ChartDataOf(std::span<const CycleRecord> records,
                                 std::span<const SatelliteKey> satellites) {
    views::TimeChartData data;
    if (records.empty())
        return data;
    std::vector<double> times;
    times.reserve(records.size());
    for (const CycleRecord& record : records)
        times.push_back(secondsBetween(records.front().Time(), record.Time()));
    data.panels.push_back(snrPanel(records, times, satellites));
    data.panels.push_back(satellitePanel(records, times));
    data.panels.push_back(dopPanel(records, times));
    data.fixes.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        data.fixes.push_back({times[i], records[i].Dimension(), records[i].Quality()});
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
