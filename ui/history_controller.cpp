#include "history_controller.h"

#include "error_display.h"
#include "exports.h"
#include "history_views.h"
#include "whole_file.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <ctime>

namespace kelvora {
namespace {

// Processor time rather than wall time: a busy machine must not stretch the budget's waits.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

HistoryController::HistoryController(ReceiverHistory& history, const WindowClock& clock,
                                     QWidget* owner)
    : QObject(owner), history_(history), clock_(clock), window_(new views::HistoryWindow(owner)) {
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this,
            [this] { RunHandler(window_, [this] { refreshWithinBudget(); }); });
    connect(window_, &views::HistoryWindow::markStartRequested, this, [this] {
        history_.MarkStart(history::StartKind::Manual, clock_.Now());
        Refresh();
    });
    connect(window_->Tabs(), &QTabWidget::currentChanged, this,
            [this] { RunHandler(window_, [this] { Refresh(); }); });
    window_->installEventFilter(this);
    addControls();
}

void HistoryController::addControls() {
    auto* row = new QHBoxLayout;
    const auto button = [this, row](const QString& text, const char* name, auto handler) {
        auto* pushButton = new QPushButton(text, window_);
        pushButton->setObjectName(QString::fromLatin1(name));
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this,
                [this, handler] { RunHandler(window_, handler); });
        row->addWidget(pushButton);
    };
    button(tr("Reset History"), "ResetHistory", [this] {
        history_.Reset();
        Refresh();
    });
    button(tr("Reference…"), "HistoryReference", [this] { askReference(); });
    row->addStretch();
    button(tr("Export CSV…"), "ExportCsv", [this] { askExport(false); });
    button(tr("Export GPX…"), "ExportGpx", [this] { askExport(true); });
    if (auto* layout = qobject_cast<QBoxLayout*>(window_->layout()))
        layout->insertLayout(0, row);
}

bool HistoryController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show) {
        Refresh();
        timer_.start();
    } else if (watched == window_ && event->type() == QEvent::Hide) {
        timer_.stop();
    }
    return QObject::eventFilter(watched, event);
}

void HistoryController::Show() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void HistoryController::Refresh() {
    const int tab = window_->Tabs()->currentIndex();
    if (tab < 0 || std::size_t(tab) >= drawnVersions_.size())
        return;
    const std::uint64_t version = history_.Version();
    if (drawnVersions_[std::size_t(tab)] == version)
        return;
    drawnVersions_[std::size_t(tab)] = version;
    ++refreshes_;
    const double cpuBefore = ThreadCpuSeconds();
    refreshTab(tab);
    budgetWaitMs_ = static_cast<qint64>((ThreadCpuSeconds() - cpuBefore) * 1000 / kRefreshShare);
    sinceRefresh_.start();
}

void HistoryController::refreshWithinBudget() {
    if (!sinceRefresh_.isValid() || sinceRefresh_.elapsed() >= budgetWaitMs_)
        Refresh();
}

void HistoryController::refreshTab(int tab) {
    const history::History& cycles = history_.Cycles();
    const auto records = cycles.Records();
    switch (tab) {
    case views::HistoryWindow::kOverTimeTab:
        window_->SetTimeChart(history_views::ChartDataOf(
            records,
            history_views::StrongestSatellites(records, history_views::kStrongestSatellites)));
        break;
    case views::HistoryWindow::kDeviationTab:
        window_->SetDeviation(
            history_views::DeviationDataOf(records, reference_, history_.Version()));
        break;
    case views::HistoryWindow::kSignalMapTab:
        window_->SetSignalMap(history_views::SignalMapDataOf(cycles.Signals()));
        break;
    default:
        window_->SetTtffTrials(history_views::TtffTrialsOf(history_.Trials().Trials()));
        break;
    }
}

void HistoryController::SetReference(std::optional<history::Reference> reference) {
    reference_ = reference;
    drawnVersions_[views::HistoryWindow::kDeviationTab].reset();
    Refresh();
}

void HistoryController::askReference() {
    QDialog dialog(window_);
    dialog.setObjectName(QStringLiteral("HistoryReferenceDialog"));
    dialog.setWindowTitle(tr("Reference"));
    const auto field = [&dialog](const char* name, double low, double high,
                                 std::optional<double> value) {
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(QString::fromLatin1(name));
        auto* validator = new QDoubleValidator(low, high, 9, edit);
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
        if (value)
            edit->setText(QString::number(*value, 'f', 7));
        return edit;
    };
    const auto& current = reference_;
    QLineEdit* latitude =
        field("Latitude", -90, 90, current ? std::optional(current->latitude) : std::nullopt);
    QLineEdit* longitude =
        field("Longitude", -180, 180, current ? std::optional(current->longitude) : std::nullopt);
    QLineEdit* altitude =
        field("Altitude", -1000, 100000, current ? current->altitude : std::nullopt);
    auto* form = new QFormLayout(&dialog);
    form->addRow(tr("Latitude (degrees, north positive):"), latitude);
    form->addRow(tr("Longitude (degrees, east positive):"), longitude);
    form->addRow(tr("Altitude (m, may stay empty):"), altitude);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* useMean = buttons->addButton(tr("Use mean"), QDialogButtonBox::ResetRole);
    form->addRow(buttons);
    bool mean = false;
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (latitude->hasAcceptableInput() && longitude->hasAcceptableInput() &&
            (altitude->text().isEmpty() || altitude->hasAcceptableInput()))
            dialog.accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(useMean, &QPushButton::clicked, &dialog, [&] {
        mean = true;
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (mean) {
        SetReference(std::nullopt);
        return;
    }
    history::Reference reference{QLocale::c().toDouble(latitude->text()),
                                 QLocale::c().toDouble(longitude->text()), std::nullopt};
    if (!altitude->text().isEmpty())
        reference.altitude = QLocale::c().toDouble(altitude->text());
    SetReference(reference);
}

std::optional<QString> HistoryController::ExportCsv(const QString& path) const {
    return WriteWholeFile(path, history::ToCsv(history_.Cycles().Records()));
}

std::optional<QString> HistoryController::ExportGpx(const QString& path) const {
    return WriteWholeFile(path,
                          history::ToGpx(history_.Cycles().Records(), "Kelvora " KELVORA_VERSION));
}

void HistoryController::askExport(bool gpx) {
    const QString path =
        QFileDialog::getSaveFileName(window_, gpx ? tr("Export GPX") : tr("Export CSV"), QString(),
                                     gpx ? tr("GPX files (*.gpx)") : tr("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    if (const auto error = gpx ? ExportGpx(path) : ExportCsv(path))
        ShowApplicationError(window_, *error);
}

} // namespace kelvora
