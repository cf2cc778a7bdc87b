#include "status_window.h"

#include "satellite_table.h"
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
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvora {

namespace {

// An unknown value: a dash, so that an empty field is never read as zero.
const QString kUnknown = QStringLiteral("–");

QString shown(const std::string& text) {
    return text.empty() ? kUnknown : QString::fromStdString(text);
}

// setText repaints the label even when the text stays; most fields stay most of the time. A
// screen reader reads the value as the description of the field its caption names.
void setIfChanged(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    label->setText(text);
    label->setAccessibleDescription(text);
}

QLabel* addField(QFormLayout* form, const QString& caption, const QString& name) {
    auto* value = new QLabel(kUnknown);
    value->setObjectName(name);
    // Receiver and station texts are data: "<b>" in a PS is four characters.
    value->setTextFormat(Qt::PlainText);
    // Reachable with Tab, and selectable there, so that every value can be read and copied
    // without a mouse.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setFocusPolicy(Qt::StrongFocus);
    value->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
    value->setAccessibleDescription(kUnknown);
    form->addRow(caption, value);
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(value)))
        label->setBuddy(value);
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
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("StatusSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(createGnssPart());
    splitter->addWidget(createPlots());
    splitter->addWidget(createRdsPart());
    // Extra width goes to the satellite table and the plots first.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 2);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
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
    // One system a line: six of them would otherwise widen the form.
    satellites_->setWordWrap(true);
    fixAge_ = addField(form, tr("Fix age:"), QStringLiteral("StatusFixAge"));
    firstFix_ = addField(form, tr("First fix after:"), QStringLiteral("StatusFirstFix"));
    auto* copy = new QPushButton(tr("Copy Position"));
    copy->setObjectName(QStringLiteral("CopyPositionButton"));
    connect(copy, &QPushButton::clicked, this, &StatusWindow::CopyPosition);
    form->addRow(QString(), copy);

    satelliteModel_ = new SatelliteTableModel(this);
    auto* sorted = new SatelliteSortModel(this);
    sorted->setSourceModel(satelliteModel_);
    satelliteTable_ = new QTableView;
    satelliteTable_->setObjectName(QStringLiteral("StatusSatelliteTable"));
    satelliteTable_->setAccessibleName(tr("Satellites in view"));
    satelliteTable_->setModel(sorted);
    satelliteTable_->setSortingEnabled(true);
    satelliteTable_->sortByColumn(SatelliteTableModel::System, Qt::AscendingOrder);
    satelliteTable_->verticalHeader()->hide();
    satelliteTable_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    satelliteTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    satelliteTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    satelliteTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    satelliteTable_->setAlternatingRowColors(true);
    satelliteTable_->setMinimumSize(kSatelliteTableMinimum);

    auto* column = new QVBoxLayout(box);
    column->addLayout(form);
    column->addWidget(satelliteTable_, 1);
    return box;
}

QWidget* StatusWindow::createPlots() {
    auto* plots = new QWidget;
    skyPlot_ = new SkyPlot;
    signalBars_ = new SignalBars;
    auto* column = new QVBoxLayout(plots);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(skyPlot_, 3);
    column->addWidget(signalBars_, 2);
    return plots;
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

// At its first showing, with the font it was given: as large as the layout would like, no larger
// than the screen's free area less the window's frame (the main window's, while this one has
// none yet).
void StatusWindow::fitToScreen() {
    const QWidget* framed = parentWidget() ? parentWidget()->window() : this;
    const QSize frame = framed->frameGeometry().size() - framed->geometry().size();
    const QSize room = screen()->availableGeometry().size() - frame;
    resize(QSize(1100, 680).expandedTo(sizeHint()).boundedTo(room).expandedTo(minimumSizeHint()));
}

void StatusWindow::showEvent(QShowEvent* event) {
    if (!fitted_) {
        fitToScreen();
        fitted_ = true;
    }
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
    // The satellites' ages move on with time alone; the table changes only the rows that moved.
    satelliteModel_->SetSatellites(model.Signals(), now);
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
    setIfChanged(
        satellites_,
        shown(SatelliteCountText(summary)).replace(QStringLiteral("  "), QStringLiteral("\n")));
    setIfChanged(firstFix_, shown(DurationText(summary.timeToFirstFix)));
    std::vector<SatelliteView> satellites = ViewSatellites(model.Signals());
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
    const std::string text = PositionForCopy(fix);
    if (!text.empty())
        QApplication::clipboard()->setText(QString::fromStdString(text));
}

void StatusWindow::CopyAltitude() const {
    if (const auto altitude = status_.Gnss().CurrentFix().altitude)
        QApplication::clipboard()->setText(QString::number(*altitude, 'f', 1));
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
    menu.addAction(tr("Copy Altitude (m)"), this, &StatusWindow::CopyAltitude);
    menu.addAction(tr("Copy RDS Texts"), this, &StatusWindow::CopyRdsTexts);
    menu.exec(event->globalPos());
}

} // namespace kelvora
