#pragma once

#include "gnss_status.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <optional>
#include <span>
#include <vector>

namespace kelvora {

// The satellites in view as cgps and gpsmon list them: one row per signal report, with the
// figures as the receiver gave them and the time since its set came. Rows are kept in the
// model's order (system, number, signal); an update inserts, removes and changes only the rows
// that differ, so that a view keeps its selection and repaints little at ten updates a second.
class SatelliteTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { System, Prn, Signal, Elevation, Azimuth, Snr, Used, Age, ColumnCount };
    // The value that a column sorts by: a number, or an invalid QVariant when unknown.
    static constexpr int kSortRole = Qt::UserRole;

    explicit SatelliteTableModel(QObject* parent = nullptr);

    void SetSatellites(std::span<const gnss::SignalReport> satellites, gnss::TimePoint now);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    struct Row {
        gnss::System system = gnss::System::Gps;
        int svid = 0;
        int signal = 0;
        std::optional<int> elevation;
        std::optional<int> azimuth;
        std::optional<int> snr;
        std::optional<bool> used;
        std::optional<long long> ageSeconds;
        friend bool operator==(const Row&, const Row&) = default;
    };
    static Row rowOf(const gnss::SignalReport& satellite, gnss::TimePoint now);
    static bool sortsBefore(const Row& a, const Row& b);
    [[nodiscard]] QString text(const Row& row, int column) const;
    [[nodiscard]] QVariant sortValue(const Row& row, int column) const;
    // Rows changed in place and not yet told to the views: a block of rows, and the first
    // column that changed in any of them.
    struct ChangedCells {
        bool any = false;
        int firstRow = 0;
        int lastRow = 0;
        int firstColumn = 0;
    };
    void changeRow(int index, const Row& row, ChangedCells& changed);
    // Tells the views of the block, before rows come or go and at the end.
    void tellChanged(ChangedCells& changed);

    std::vector<Row> rows_;
};

// Sorts the satellite table by any column, numbers as numbers, with unknown values last in
// either order.
class SatelliteSortModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit SatelliteSortModel(QObject* parent = nullptr);

protected:
    [[nodiscard]] bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace kelvora
