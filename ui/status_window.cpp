#include "status_window.h"

#include "satellite_view.h"
#include "signal_bars.h"
#include "sky_plot.h"
#include "status_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvora {

namespace {

// An unknown value: a dash, so that an empty field is never read as zero.
const QString kUnknown = QStringLiteral("–");

QString shown(const std::string& text) {
    return text.empty() ? kUnknown : QString::fromStdString(text);
}

// setText repaints the label even when the text stays; most fields stay most of the time.
void setIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

QLabel* addField(QFormLayout* form, const QString& caption, const QString& name) {
    auto* value = new QLabel(kUnknown);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, value);
    return value;
}

void setCell(QTableWidget* table, int row, int column, const QString& text) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                           : Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, column, item);
    }
    if (item->text() != text)
        item->setText(text);
}

} // namespace

StatusWindow::StatusWindow(ReceiverStatus& status, QWidget* parent)
    : QWidget(parent, Qt::Window), status_(status) {
    setObjectName(QStringLiteral("StatusWindow"));
    setWindowTitle(tr("Receiver Status"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(createGnssPart(), 3);
    layout->addWidget(createRdsPart(), 2);
    // Room for a sky plot whose labels can be told apart when a dozen satellites crowd it.
    resize(1040, 640);
    refreshTimer_.setObjectName(QStringLiteral("StatusRefresh"));
    refreshTimer_.setInterval(kRefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &StatusWindow::Refresh);
    Refresh();
}

QWidget* StatusWindow::createGnssPart() {
    auto* box = new QGroupBox(tr("GNSS"));
    auto* form = new QFormLayout;
    fix_ = addField(form, tr("Fix:"), QStringLiteral("StatusFix"));
    time_ = addField(form, tr("Time:"), QStringLiteral("StatusTime"));
    position_ = addField(form, tr("Position:"), QStringLiteral("StatusPosition"));
    altitude_ = addField(form, tr("Altitude:"), QStringLiteral("StatusAltitude"));
    motion_ = addField(form, tr("Speed, course:"), QStringLiteral("StatusMotion"));
    dop_ = addField(form, tr("DOP:"), QStringLiteral("StatusDop"));
    satellites_ = addField(form, tr("Used/in view:"), QStringLiteral("StatusSatellites"));
    fixAge_ = addField(form, tr("Fix age:"), QStringLiteral("StatusFixAge"));
    firstFix_ = addField(form, tr("First fix after:"), QStringLiteral("StatusFirstFix"));
    auto* copy = new QPushButton(tr("Copy Position"));
    copy->setObjectName(QStringLiteral("CopyPositionButton"));
    connect(copy, &QPushButton::clicked, this, &StatusWindow::CopyPosition);
    form->addRow(QString(), copy);

    skyPlot_ = new SkyPlot;
    signalBars_ = new SignalBars;
    auto* plots = new QHBoxLayout;
    plots->addLayout(form, 0);
    plots->addWidget(skyPlot_, 1);
    auto* column = new QVBoxLayout(box);
    column->addLayout(plots, 3);
    column->addWidget(signalBars_, 2);
    return box;
}

QWidget* StatusWindow::createRdsPart() {
    auto* box = new QGroupBox(tr("RDS"));
    auto* form = new QFormLayout;
    pi_ = addField(form, tr("PI:"), QStringLiteral("StatusPi"));
    ps_ = addField(form, tr("PS:"), QStringLiteral("StatusPs"));
    pty_ = addField(form, tr("PTY:"), QStringLiteral("StatusPty"));
    flags_ = addField(form, tr("TP, TA, M/S:"), QStringLiteral("StatusFlags"));
    radioText_ = addField(form, tr("RadioText:"), QStringLiteral("StatusRadioText"));
    radioText_->setWordWrap(true);
    clock_ = addField(form, tr("Clock time:"), QStringLiteral("StatusClock"));
    af_ = addField(form, tr("AF:"), QStringLiteral("StatusAf"));
    af_->setWordWrap(true);
    tmc_ = addField(form, tr("TMC service:"), QStringLiteral("StatusTmc"));
    groupRate_ = addField(form, tr("Groups:"), QStringLiteral("StatusGroupRate"));
    auto* copy = new QPushButton(tr("Copy RDS Texts"));
    copy->setObjectName(QStringLiteral("CopyRdsButton"));
    connect(copy, &QPushButton::clicked, this, &StatusWindow::CopyRdsTexts);
    form->addRow(QString(), copy);

    groups_ = new QTableWidget(0, 3);
    groups_->setObjectName(QStringLiteral("StatusGroups"));
    groups_->setHorizontalHeaderLabels({tr("Group"), tr("Count"), tr("Per second")});
    groups_->verticalHeader()->hide();
    groups_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    groups_->setSelectionMode(QAbstractItemView::NoSelection);
    groups_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    groups_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    auto* column = new QVBoxLayout(box);
    column->addLayout(form);
    column->addWidget(groups_, 1);
    return box;
}

void StatusWindow::showEvent(QShowEvent* event) {
    Refresh();
    refreshTimer_.start();
    QWidget::showEvent(event);
}

void StatusWindow::hideEvent(QHideEvent* event) {
    refreshTimer_.stop();
    QWidget::hideEvent(event);
}

void StatusWindow::Refresh() {
    const auto now = ReceiverStatus::Clock::now();
    status_.Tick(now);
    refreshGnss(now);
    refreshRds(now);
    shownGeneration_ = status_.Generation();
}

void StatusWindow::refreshGnss(ReceiverStatus::TimePoint now) {
    const gnss::Model& model = status_.Gnss();
    // The fix's age moves on with time alone; whole seconds are enough to see it is fresh.
    if (const auto age = model.FixAge(now))
        setIfChanged(fixAge_,
                     tr("%1 s").arg(std::chrono::floor<std::chrono::seconds>(*age).count()));
    else
        setIfChanged(fixAge_, kUnknown);
    if (status_.Generation() == shownGeneration_)
        return;
    const gnss::Summary summary = model.Summarize(now);
    const gnss::Fix& fix = model.CurrentFix();
    setIfChanged(fix_, shown(FixText(fix)));
    setIfChanged(time_, shown(UtcText(fix)));
    setIfChanged(position_, shown(PositionText(fix)));
    setIfChanged(altitude_, shown(AltitudeText(fix)));
    setIfChanged(motion_, shown(MotionText(fix)));
    setIfChanged(dop_, shown(DopText(fix)));
    setIfChanged(satellites_, shown(SatelliteCountText(summary)));
    setIfChanged(firstFix_, shown(DurationText(summary.timeToFirstFix)));
    std::vector<SatelliteView> satellites = ViewSatellites(model.Satellites());
    skyPlot_->SetSatellites(satellites);
    signalBars_->SetSatellites(std::move(satellites));
}

void StatusWindow::refreshRds(ReceiverStatus::TimePoint now) {
    const rds::Model& rds = status_.Rds();
    // Rates move with time alone: one decimal, as shown.
    setIfChanged(groupRate_, rds.TotalGroups() == 0
                                 ? kUnknown
                                 : tr("%1, %2 a second")
                                       .arg(rds.TotalGroups())
                                       .arg(rds.GroupsPerSecond(now), 0, 'f', 1));
    int row = 0;
    for (std::uint8_t type = 0; type < rds::kGroupTypes; ++type) {
        const std::uint32_t count = rds.GroupCount(type);
        if (count == 0)
            continue;
        if (groups_->rowCount() <= row)
            groups_->insertRow(row);
        setCell(groups_, row, 0, QString::fromLatin1(rds::GroupTypeName(type)));
        setCell(groups_, row, 1, QString::number(count));
        setCell(groups_, row, 2, QString::number(rds.GroupsPerSecond(type, now), 'f', 1));
        ++row;
    }
    groups_->setRowCount(row);
    if (status_.Generation() == shownGeneration_)
        return;
    setIfChanged(pi_, shown(PiText(rds.Pi())));
    setIfChanged(ps_, shown(PsText(rds.Ps())));
    setIfChanged(pty_, shown(PtyText(rds.Pty())));
    setIfChanged(flags_, shown(FlagsText(rds.Tp(), rds.Ta(), rds.Music())));
    setIfChanged(radioText_, shown(RadioTextText(rds.Text())));
    setIfChanged(clock_, shown(ClockTimeText(rds.ClockTime())));
    setIfChanged(af_, shown(AfText(rds.AfList())));
    setIfChanged(tmc_, shown(TmcServiceText(rds)));
}

void StatusWindow::CopyPosition() const {
    const gnss::Fix& fix = status_.Gnss().CurrentFix();
    std::string text = PositionForCopy(fix);
    if (text.empty())
        return;
    if (fix.altitude)
        text += QStringLiteral(", %1 m").arg(*fix.altitude, 0, 'f', 1).toStdString();
    QApplication::clipboard()->setText(QString::fromStdString(text));
}

void StatusWindow::CopyRdsTexts() const {
    const rds::Model& rds = status_.Rds();
    QStringList lines;
    for (const std::string& text : {PiText(rds.Pi()), PsText(rds.Ps()), RadioTextText(rds.Text()),
                                    ClockTimeText(rds.ClockTime())})
        if (!text.empty())
            lines << QString::fromStdString(text);
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void StatusWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(tr("Copy Position"), this, &StatusWindow::CopyPosition);
    menu.addAction(tr("Copy RDS Texts"), this, &StatusWindow::CopyRdsTexts);
    menu.exec(event->globalPos());
}

} // namespace kelvora
