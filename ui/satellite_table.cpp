#include "satellite_table.h"

#include "satellite_view.h"

#include <algorithm>
#include <tuple>

namespace kelvora {

namespace {

const QString kUnknown = QStringLiteral("–");

QString number(std::optional<int> value) {
    return value ? QString::number(*value) : kUnknown;
}

QVariant sortable(std::optional<long long> value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

SatelliteTableModel::SatelliteTableModel(QObject* parent) : QAbstractTableModel(parent) {}

SatelliteTableModel::Row SatelliteTableModel::rowOf(const gnss::SignalReport& satellite,
                                                    gnss::TimePoint now) {
    Row row;
    row.system = satellite.system;
    row.svid = satellite.svid;
    row.signal = satellite.signal;
    row.elevation = satellite.elevation;
    row.azimuth = satellite.azimuth;
    row.snr = satellite.snr;
    row.used = satellite.used;
    // A report from the future (the clock was set back) has no age to show.
    if (satellite.seen <= now)
        row.ageSeconds = std::chrono::floor<std::chrono::seconds>(now - satellite.seen).count();
    return row;
}

bool SatelliteTableModel::sortsBefore(const Row& a, const Row& b) {
    return std::tie(a.system, a.svid, a.signal) < std::tie(b.system, b.svid, b.signal);
}

void SatelliteTableModel::SetSatellites(std::span<const gnss::SignalReport> satellites,
                                        gnss::TimePoint now) {
    std::vector<Row> incoming;
    incoming.reserve(satellites.size());
    for (const gnss::SignalReport& satellite : satellites)
        incoming.push_back(rowOf(satellite, now));
    std::sort(incoming.begin(), incoming.end(), sortsBefore);
    // The same signal reported by two talkers (GP and GN) is one row.
    incoming.erase(std::unique(incoming.begin(), incoming.end(),
                               [](const Row& a, const Row& b) {
                                   return !sortsBefore(a, b) && !sortsBefore(b, a);
                               }),
                   incoming.end());

    // Both lists are in the same order: walk them side by side. Rows that changed in place are
    // told in one signal at the end: a view whose columns fit their contents measures every
    // row again on each such signal.
    ChangedCells changed;
    int at = 0;
    for (const Row& row : incoming) {
        while (at < rowCount() && sortsBefore(rows_[static_cast<std::size_t>(at)], row)) {
            tellChanged(changed);
            beginRemoveRows({}, at, at);
            rows_.erase(rows_.begin() + at);
            endRemoveRows();
        }
        if (at < rowCount() && !sortsBefore(row, rows_[static_cast<std::size_t>(at)])) {
            changeRow(at, row, changed);
        } else {
            tellChanged(changed);
            beginInsertRows({}, at, at);
            rows_.insert(rows_.begin() + at, row);
            endInsertRows();
        }
        ++at;
    }
    tellChanged(changed);
    if (at < rowCount()) {
        beginRemoveRows({}, at, rowCount() - 1);
        rows_.erase(rows_.begin() + at, rows_.end());
        endRemoveRows();
    }
}

void SatelliteTableModel::changeRow(int index, const Row& row, ChangedCells& changed) {
    Row& shown = rows_[static_cast<std::size_t>(index)];
    if (shown == row)
        return;
    // Most often only the age moved on: only that cell changes then.
    Row ageOnly = shown;
    ageOnly.ageSeconds = row.ageSeconds;
    shown = row;
    const int first = ageOnly == row ? Age : 0;
    if (!changed.any) {
        changed = {true, index, index, first};
        return;
    }
    changed.lastRow = index;
    changed.firstColumn = std::min(changed.firstColumn, first);
}

void SatelliteTableModel::tellChanged(ChangedCells& changed) {
    if (!changed.any)
        return;
    emit dataChanged(index(changed.firstRow, changed.firstColumn),
                     index(changed.lastRow, ColumnCount - 1));
    changed = {};
}

int SatelliteTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SatelliteTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString SatelliteTableModel::text(const Row& row, int column) const {
    switch (column) {
    case System:
        return QString::fromUtf8(gnss::Name(row.system));
    case Prn:
        return QString::fromStdString(SatelliteLabel(row.system, row.svid));
    case Signal:
        // NMEA 4.10 signal id; none when the receiver's sets carry none.
        return row.signal == 0 ? kUnknown : QString::number(row.signal);
    case Elevation:
        return row.elevation ? tr("%1°").arg(*row.elevation) : kUnknown;
    case Azimuth:
        return row.azimuth ? tr("%1°").arg(*row.azimuth) : kUnknown;
    case Snr:
        return number(row.snr);
    case Used:
        return !row.used ? kUnknown : *row.used ? tr("yes") : tr("no");
    case Age:
        return row.ageSeconds ? tr("%1 s").arg(*row.ageSeconds) : kUnknown;
    default:
        return {};
    }
}

QVariant SatelliteTableModel::sortValue(const Row& row, int column) const {
    switch (column) {
    case System:
        return static_cast<int>(row.system);
    case Prn:
        return static_cast<int>(row.system) * 1000 + row.svid;
    case Signal:
        return row.signal == 0 ? QVariant() : QVariant(row.signal);
    case Elevation:
        return sortable(row.elevation);
    case Azimuth:
        return sortable(row.azimuth);
    case Snr:
        return sortable(row.snr);
    case Used:
        return row.used ? QVariant(*row.used ? 1 : 0) : QVariant();
    case Age:
        return sortable(row.ageSeconds);
    default:
        return {};
    }
}

QVariant SatelliteTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return text(row, index.column());
    case kSortRole:
        return sortValue(row, index.column());
    case Qt::TextAlignmentRole:
        return index.column() <= Prn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                     : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SatelliteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    // Short titles keep the table narrow; a screen reader reads the full names.
    static const char* const kTitles[ColumnCount] = {
        QT_TR_NOOP("System"), QT_TR_NOOP("PRN"), QT_TR_NOOP("Sig"),  QT_TR_NOOP("Elev"),
        QT_TR_NOOP("Azim"),   QT_TR_NOOP("SNR"), QT_TR_NOOP("Used"), QT_TR_NOOP("Age")};
    static const char* const kNames[ColumnCount] = {
        QT_TR_NOOP("System"),  QT_TR_NOOP("PRN"), QT_TR_NOOP("Signal"), QT_TR_NOOP("Elevation"),
        QT_TR_NOOP("Azimuth"), QT_TR_NOOP("SNR"), QT_TR_NOOP("Used"),   QT_TR_NOOP("Age")};
    static const char* const kToolTips[ColumnCount] = {
        QT_TR_NOOP("Satellite system"),
        QT_TR_NOOP("The system's RINEX letter and the satellite's number"),
        QT_TR_NOOP("NMEA 4.10 signal id"),
        QT_TR_NOOP("Degrees above the horizon"),
        QT_TR_NOOP("Degrees from true north"),
        QT_TR_NOOP("Carrier to noise, dB-Hz"),
        QT_TR_NOOP("Used in the fix"),
        QT_TR_NOOP("Seconds since the receiver last reported it")};
    if (section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return tr(kTitles[section]);
    if (role == Qt::AccessibleTextRole)
        return tr(kNames[section]);
    if (role == Qt::ToolTipRole)
        return tr(kToolTips[section]);
    return {};
}

SatelliteSortModel::SatelliteSortModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(SatelliteTableModel::kSortRole);
}

bool SatelliteSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    if (a.isValid() != b.isValid()) {
        // A descending sort asks the other way round: unknown stays last in both.
        return a.isValid() != (sortOrder() == Qt::DescendingOrder);
    }
    if (!a.isValid())
        return false;
    return a.toLongLong() < b.toLongLong();
}

} // namespace kelvora
