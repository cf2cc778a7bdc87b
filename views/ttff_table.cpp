/*
 * Shows trial times to a 2D and a 3D fix in a read-only table that is rewritten whole from the
 * list passed to SetTrials. Each call writes one row per trial, then passes the two time columns
 * separately through Summarise to fill three bold rows at the bottom. The button only emits a
 * signal, so a new trial appears when the owner next calls SetTrials.
 */
#include "ttff_table.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvora::views {

namespace {

// A known time wins over the state: a trial that timed out after its 2D fix still shows that time,
// and only the missing 3D cell reads "timed out".
QString seconds(const std::optional<double>& value, TtffTrial::State state) {
    if (value)
        return TtffTable::tr("%1 s").arg(*value, 0, 'f', 1);
    switch (state) {
    case TtffTrial::State::Running:
        return TtffTable::tr("running");
    case TtffTrial::State::TimedOut:
        return TtffTable::tr("timed out");
    // A finished trial without this time falls through to "unknown" below.
    case TtffTrial::State::Done:
        break;
    }
    return TtffTable::tr("unknown");
}

QString summaryText(const std::optional<double>& value) {
    return value ? TtffTable::tr("%1 s").arg(*value, 0, 'f', 1) : TtffTable::tr("unknown");
}

} // namespace

TtffSummary Summarise(const std::vector<std::optional<double>>& times) {
    std::vector<double> known;
    for (const auto& time : times)
        if (time)
            known.push_back(*time);
    // Returning here keeps front(), back() and the middle index off an empty vector; the summary's
    // three values stay unset.
    if (known.empty())
        return {};
    std::sort(known.begin(), known.end());
    const std::size_t middle = known.size() / 2;
    // Times 30, 10, 20, 40 sort to 10, 20, 30, 40; middle is 2, so the median is (20 + 30) / 2 =
    // 25. With three times, middle is 1 and that element is taken as it is.
    const double median =
        known.size() % 2 ? known[middle] : (known[middle - 1] + known[middle]) / 2;
    return {known.front(), median, known.back()};
}

TtffTable::TtffTable(QWidget* parent)
    : QWidget(parent), table_(new QTableWidget(0, 3, this)),
      markStart_(new QPushButton(tr("Mark start"), this)) {
    setObjectName(QStringLiteral("TtffTable"));
    markStart_->setObjectName(QStringLiteral("TtffMarkStart"));
    markStart_->setToolTip(tr("Start a new trial now: the time to the next 2D and 3D fix is "
                              "measured from here (for example right after a receiver reset)."));
    connect(markStart_, &QPushButton::clicked, this, &TtffTable::markStartRequested);
    table_->setHorizontalHeaderLabels({tr("Start"), tr("Time to 2D"), tr("Time to 3D")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(markStart_);
    buttons->addStretch();
    layout->addLayout(buttons);
}

void TtffTable::SetTrials(std::vector<TtffTrial> trials) {
    trials_ = std::move(trials);
    // The three extra rows hold the summary: with 5 trials they are rows 5 to 7, and with none
    // rows 0 to 2, reading "unknown".
    const int rows = int(trials_.size()) + 3;
    table_->setRowCount(rows);
    const auto set = [this](int row, int column, const QString& text, bool bold = false) {
        // QTableWidgetItem shows its text as it is: never read as markup.
        auto* item = new QTableWidgetItem(text);
        if (column > 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        // The table takes ownership of the item and deletes the one it replaces, so repeated calls
        // don't pile up items.
        table_->setItem(row, column, item);
    };
    std::vector<std::optional<double>> twoD, threeD;
    for (std::size_t i = 0; i < trials_.size(); ++i) {
        const TtffTrial& trial = trials_[i];
        set(int(i), 0, trial.start);
        set(int(i), 1, seconds(trial.toTwoD, trial.state));
        set(int(i), 2, seconds(trial.toThreeD, trial.state));
        // Unknown times go in too, as Summarise drops them; the 2D and 3D summaries may thus rest
        // on different numbers of trials.
        twoD.push_back(trial.toTwoD);
        threeD.push_back(trial.toThreeD);
    }
    const TtffSummary s2 = Summarise(twoD);
    const TtffSummary s3 = Summarise(threeD);
    const int first = int(trials_.size());
    const std::pair<QString, std::pair<std::optional<double>, std::optional<double>>> rowsOf[] = {
        {tr("Minimum"), {s2.min, s3.min}},
        {tr("Median"), {s2.median, s3.median}},
        {tr("Maximum"), {s2.max, s3.max}}};
    for (int i = 0; i < 3; ++i) {
        set(first + i, 0, rowsOf[i].first, true);
        set(first + i, 1, summaryText(rowsOf[i].second.first), true);
        set(first + i, 2, summaryText(rowsOf[i].second.second), true);
    }
}

QString TtffTable::CellText(int row, int column) const {
    // The table returns null for a cell outside it or without an item, which gives an empty string
    // here.
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->text() : QString();
}

int TtffTable::RowCount() const {
    return table_->rowCount();
}

} // namespace kelvora::views
