#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QPushButton;
class QTableWidget;

namespace kelvora::views {

// One time-to-first-fix trial: the label of its start (plain text), and the seconds from the
// start to the first 2D and the first 3D fix when they came.
struct TtffTrial {
    enum class State { Running, Done, TimedOut };
    QString start;
    std::optional<double> toTwoD;
    std::optional<double> toThreeD;
    State state = State::Running;
};

struct TtffSummary {
    std::optional<double> min;
    std::optional<double> median;
    std::optional<double> max;
    friend bool operator==(const TtffSummary&, const TtffSummary&) = default;
};

// Minimum, median (the mean of the middle two for an even count) and maximum of the known times;
// all unknown when none is known.
[[nodiscard]] TtffSummary Summarise(const std::vector<std::optional<double>>& times);

// The trials one row each, then rows with the minimum, median and maximum; a button to mark the
// start of a new trial.
class TtffTable : public QWidget {
    Q_OBJECT
public:
    explicit TtffTable(QWidget* parent = nullptr);

    void SetTrials(std::vector<TtffTrial> trials);
    [[nodiscard]] const std::vector<TtffTrial>& Trials() const { return trials_; }
    // The text in a cell of the table as shown.
    [[nodiscard]] QString CellText(int row, int column) const;
    [[nodiscard]] int RowCount() const;

signals:
    void markStartRequested();

private:
    std::vector<TtffTrial> trials_;
    QTableWidget* table_;
    QPushButton* markStart_;
};

} // namespace kelvora::views
