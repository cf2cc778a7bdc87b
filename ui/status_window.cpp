#include "status_window.h"

#include "port_state.h"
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
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvora {

namespace {

// An unknown value: a dash, so that an empty field is never read as zero.
const QString kUnknown = QStringLiteral("–");

// IEC 62106 group 4A comes once a minute, at the start of each minute: a clock time not renewed
// for a minute and ten seconds missed its group, and the minute shown is over.
constexpr std::chrono::seconds kClockTimeRenewedWithin{70};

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

// An old or lost value in the palette's placeholder text colour: readable, but not to be
// taken for a current one, in light and dark palettes alike.
void setGreyed(QLabel* label, bool greyed) {
    const QPalette::ColorRole role = greyed ? QPalette::PlaceholderText : QPalette::WindowText;
    if (label->foregroundRole() != role)
        label->setForegroundRole(role);
}

// The value with what ageing says of it in brackets, greyed; an unknown value stays a dash.
void showAgeing(QLabel* label, const QString& value, const QString& ageing) {
    const bool greyed = !value.isEmpty() && !ageing.isEmpty();
    setIfChanged(label, value.isEmpty() ? kUnknown
                        : greyed        ? QStringLiteral("%1 (%2)").arg(value, ageing)
                                        : value);
    setGreyed(label, greyed);
}

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString ageText(ReceiverStatus::Clock::duration age) {
    return fromUtf8(AgeText(std::chrono::floor<std::chrono::seconds>(age)));
}

QString elapsedText(ReceiverStatus::Clock::duration elapsed) {
    return fromUtf8(ElapsedText(std::chrono::floor<std::chrono::seconds>(elapsed)));
}

// A RadioText with missing segments is one long word of gap characters: a zero-width space
// after each lets it wrap within the field instead of widening the window.
QString wrappableGaps(QString text) {
    static const QString gap = QString::fromUtf8(kMissingCharacter.data(),
                                                 static_cast<qsizetype>(kMissingCharacter.size()));
    return text.replace(gap, gap + QChar(0x200B));
}

// A value that wraps only where the window is too narrow for it: a wrapping QLabel asks for a
// narrow shape of several lines even where one line would fit, and the splitter would hand the
// room it leaves to the plots.
class ValueLabel : public QLabel {
public:
    using QLabel::QLabel;

    [[nodiscard]] QSize sizeHint() const override {
        const QSize lines =
            fontMetrics()
                .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, text())
                .size();
        const QMargins margins = contentsMargins();
        return lines + QSize(margins.left() + margins.right() + 2 * margin(),
                             margins.top() + margins.bottom() + 2 * margin());
    }

    // A selectable, wrapping label lays out a text document for each of these; the window's
    // layout asks every label again whenever one value changed, and most stay as they were.
    [[nodiscard]] int heightForWidth(int width) const override {
        if (!measured(heightFor_) || heightFor_.width != width)
            heightFor_ = {true, text(), font(), width, {0, QLabel::heightForWidth(width)}};
        return heightFor_.size.height();
    }
    [[nodiscard]] QSize minimumSizeHint() const override {
        if (!measured(minimum_))
            minimum_ = {true, text(), font(), 0, QLabel::minimumSizeHint()};
        return minimum_.size;
    }

private:
    // A size measured for a text in a font (and at a width, for a height).
    struct Measure {
        bool valid = false;
        QString text;
        QFont font;
        int width = 0;
        QSize size;
    };
    [[nodiscard]] bool measured(const Measure& measure) const {
        return measure.valid && measure.text == text() && measure.font == font();
    }

    mutable Measure heightFor_;
    mutable Measure minimum_;
};

QLabel* addField(QFormLayout* form, const QString& caption, const QString& name) {
    auto* value = new ValueLabel(kUnknown);
    value->setObjectName(name);
    // Receiver and station texts are data: "<b>" in a PS is four characters.
    value->setTextFormat(Qt::PlainText);
    // Reachable with Tab, and selectable there, so that every value can be read and copied
    // without a mouse.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setFocusPolicy(Qt::StrongFocus);
    // A value that says how old it is, a RadioText or six systems would otherwise widen the
    // window past a small screen.
    value->setWordWrap(true);
    value->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
    value->setAccessibleDescription(kUnknown);
    form->addRow(caption, value);
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(value)))
        label->setBuddy(value);
    return value;
}

// Keeps room for the sort arrow in the sorted column only: QHeaderView keeps it in every column,
// and eight of them no longer fit the table at 1024x600.
class SortedColumnHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    [[nodiscard]] QSize sectionSizeFromContents(int logicalIndex) const override {
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        if (isSortIndicatorShown() && logicalIndex != sortIndicatorSection())
            size.rwidth() -= size.height() + style()->pixelMetric(QStyle::PM_HeaderMargin);
        return size;
    }
};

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

// Values that scroll where the window is too low for them: as wide as the viewport, as high as
// their wrapped lines need at that width. Fitted here rather than by QScrollArea's resizing,
// which does not follow a value that wraps onto more lines at the same width.
class ValuesScrollArea : public QScrollArea {
public:
    explicit ValuesScrollArea(QWidget* values) {
        setWidget(values);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    void Fit() {
        const int width = viewport()->width();
        widget()->resize(
            width, std::max(widget()->heightForWidth(width), widget()->minimumSizeHint().height()));
    }

protected:
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Resize)
            Fit();
        return QScrollArea::viewportEvent(event);
    }
};

StatusWindow::StatusWindow(ReceiverStatus& status, const WindowClock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window), status_(status), windowClock_(clock) {
    setObjectName(QStringLiteral("StatusWindow"));
    setWindowTitle(tr("Receiver Status"));
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("StatusSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(createGnssPart());
    splitter->addWidget(createPlots());
    splitter->addWidget(createRdsPart());
    // Extra width goes to the satellite table first, then to the plots and the station alike,
    // so that its texts keep to one line where they can.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 3);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    refreshTimer_.setObjectName(QStringLiteral("StatusRefresh"));
    refreshTimer_.setInterval(kRefreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, qOverload<>(&StatusWindow::Refresh));
    // The first value label would show a text cursor; the table is read with the arrow keys.
    satelliteTable_->setFocus();
    Refresh();
}

QWidget* StatusWindow::createGnssPart() {
    auto* box = new QGroupBox(tr("GNSS"));
    auto* form = new QFormLayout;
    port_ = addField(form, tr("Port:"), QStringLiteral("StatusPort"));
    fix_ = addField(form, tr("Fix:"), QStringLiteral("StatusFix"));
    time_.label = addField(form, tr("Time:"), QStringLiteral("StatusTime"));
    position_.label = addField(form, tr("Position:"), QStringLiteral("StatusPosition"));
    altitude_.label = addField(form, tr("Altitude:"), QStringLiteral("StatusAltitude"));
    motion_.label = addField(form, tr("Speed, course:"), QStringLiteral("StatusMotion"));
    dop_.label = addField(form, tr("DOP:"), QStringLiteral("StatusDop"));
    satellites_.label = addField(form, tr("Used/in view:"), QStringLiteral("StatusSatellites"));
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
    auto* header = new SortedColumnHeader(Qt::Horizontal, satelliteTable_);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    satelliteTable_->setHorizontalHeader(header);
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
    pi_.label = addField(form, tr("PI:"), QStringLiteral("StatusPi"));
    callLetters_.label =
        addField(form, tr("RBDS call letters:"), QStringLiteral("StatusCallLetters"));
    ps_.label = addField(form, tr("PS:"), QStringLiteral("StatusPs"));
    longPs_.label = addField(form, tr("Long PS:"), QStringLiteral("StatusLongPs"));
    pty_.label = addField(form, tr("PTY:"), QStringLiteral("StatusPty"));
    ptyn_.label = addField(form, tr("PTYN:"), QStringLiteral("StatusPtyn"));
    flags_.label = addField(form, tr("TP, TA, M/S:"), QStringLiteral("StatusFlags"));
    di_.label = addField(form, tr("DI, versions:"), QStringLiteral("StatusDi"));
    radioText_.label = addField(form, tr("RadioText:"), QStringLiteral("StatusRadioText"));
    rtPlusItem_.label = addField(form, tr("RT+ item:"), QStringLiteral("StatusRtPlusItem"));
    clock_.label = addField(form, tr("Clock time:"), QStringLiteral("StatusClock"));
    af_.label = addField(form, tr("AF:"), QStringLiteral("StatusAf"));
    country_.label = addField(form, tr("Country:"), QStringLiteral("StatusCountry"));
    language_.label = addField(form, tr("Language:"), QStringLiteral("StatusLanguage"));
    pin_.label = addField(form, tr("PIN:"), QStringLiteral("StatusPin"));
    tmc_.label = addField(form, tr("TMC service:"), QStringLiteral("StatusTmc"));
    oda_.label = addField(form, tr("ODA:"), QStringLiteral("StatusOda"));
    eon_.label = addField(form, tr("Other networks:"), QStringLiteral("StatusEon"));
    groupRate_ = addField(form, tr("Groups:"), QStringLiteral("StatusGroupRate"));
    reception_ = addField(form, tr("Reception:"), QStringLiteral("StatusReception"));
    auto* copy = new QPushButton(tr("Copy RDS Texts"));
    copy->setObjectName(QStringLiteral("CopyRdsButton"));
    connect(copy, &QPushButton::clicked, this, &StatusWindow::CopyRdsTexts);
    form->addRow(QString(), copy);
    // The station's values outnumber the lines of a low screen: they scroll, wrapping at the
    // part's width rather than widening it.
    auto* values = new QWidget;
    values->setLayout(form);
    rdsValues_ = new ValuesScrollArea(values);
    rdsValues_->setObjectName(QStringLiteral("StatusRdsValues"));

    groups_ = new QTableWidget(0, 3);
    groups_->setObjectName(QStringLiteral("StatusGroups"));
    groups_->setHorizontalHeaderLabels({tr("Group"), tr("Count"), tr("Per second")});
    groups_->verticalHeader()->hide();
    groups_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    groups_->setSelectionMode(QAbstractItemView::NoSelection);
    // The group and count as wide as their texts; the rate, with the longest header, takes
    // what is left.
    // The type and count columns are fitted to their contents when a row comes or a count
    // grows a digit (see refreshRds): a header that fits them itself measures every row of
    // every such column again at each changed cell, and the counts change at every refresh.
    groups_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    groups_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    auto* column = new QVBoxLayout(box);
    column->addWidget(rdsValues_, 1);
    column->addWidget(groups_);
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
    Refresh(windowClock_.Now());
}

void StatusWindow::Refresh(TimePoint now) {
    status_.Tick(now);
    const bool changed = status_.Generation() != shownGeneration_;
    setIfChanged(port_, fromUtf8(PortStateText(status_.Port(), now)));
    refreshGnss(now, changed);
    refreshRds(now, changed);
    shownGeneration_ = status_.Generation();
}

// Values are read from the model when it changed; their ages, and whether they count as
// current, move on with time alone and are judged at every refresh.
void StatusWindow::refreshGnss(TimePoint now, bool changed) {
    const gnss::Model& model = status_.Gnss();
    // The satellites' ages move on with time alone; the table changes only the rows that moved.
    satelliteModel_->SetSatellites(model.Signals(), now);
    // The fix's age moves on with time alone; whole seconds are enough to see it is fresh.
    if (const auto age = model.FixAge(now))
        setIfChanged(fixAge_,
                     tr("%1 s").arg(std::chrono::floor<std::chrono::seconds>(*age).count()));
    else
        setIfChanged(fixAge_, kUnknown);
    showFix(now);
    if (changed) {
        const gnss::Summary summary = model.Summarize(now);
        const gnss::Fix& fix = model.CurrentFix();
        time_.value = fromUtf8(UtcText(fix));
        position_.value = fromUtf8(PositionText(fix));
        altitude_.value = fromUtf8(AltitudeText(fix));
        motion_.value = fromUtf8(MotionText(fix));
        dop_.value = fromUtf8(DopText(fix));
        satellites_.value = fromUtf8(SatelliteCountText(summary))
                                .replace(QStringLiteral("  "), QStringLiteral("\n"));
        setIfChanged(firstFix_, shown(DurationText(summary.timeToFirstFix)));
        std::vector<SatelliteView> satellites = ViewSatellites(model.Signals());
        skyPlot_->SetSatellites(satellites);
        signalBars_->SetSatellites(std::move(satellites));
    }
    for (auto [value, figure] :
         {std::pair{&time_, gnss::Figure::Time}, std::pair{&position_, gnss::Figure::Position},
          std::pair{&altitude_, gnss::Figure::Altitude}, std::pair{&motion_, gnss::Figure::Motion},
          std::pair{&dop_, gnss::Figure::Dop}, std::pair{&satellites_, gnss::Figure::Used}})
        showAgeing(value->label, value->value, gnssAgeing(figure, now));
}

// The fix is never shown as it was: a fix that is not current is unknown, and says whether the
// receiver went silent or only stopped telling it.
void StatusWindow::showFix(TimePoint now) {
    const gnss::Model& model = status_.Gnss();
    const std::optional<TimePoint> reported = model.ReportedAt(gnss::Figure::Fix);
    const bool current = model.IsCurrent(gnss::Figure::Fix, now);
    setGreyed(fix_, reported && !current);
    if (!reported) {
        setIfChanged(fix_, kUnknown);
        return;
    }
    if (current) {
        setIfChanged(fix_, fromUtf8(FixText(model.CurrentFix())));
        return;
    }
    const std::optional<TimePoint> heard = model.LastSentenceAt();
    if (heard && now - *heard > model.StaleAfter())
        setIfChanged(fix_, tr("unknown (no data for %1)").arg(elapsedText(now - *heard)));
    else
        setIfChanged(fix_, tr("unknown (not reported for %1)").arg(elapsedText(now - *reported)));
}

QString StatusWindow::gnssAgeing(gnss::Figure figure, TimePoint now) const {
    const gnss::Model& model = status_.Gnss();
    const std::optional<TimePoint> reported = model.ReportedAt(figure);
    if (!reported || model.IsCurrent(figure, now))
        return {};
    return tr("last known, %1").arg(ageText(now - *reported));
}

QString StatusWindow::rdsAgeing(rds::Figure figure, TimePoint now,
                                std::optional<TimePoint> lostAt) const {
    if (lostAt)
        return tr("lost %1").arg(ageText(now - *lostAt));
    const rds::Model& rds = status_.Rds();
    const std::optional<TimePoint> reported = rds.ReportedAt(figure);
    if (!reported)
        return {};
    // Received again, a figure is current once the station has sent it since.
    const bool old = !rds.IsCurrent(figure, now) || (figure == rds::Figure::ClockTime &&
                                                     now - *reported > kClockTimeRenewedWithin);
    return old ? tr("last known, %1").arg(ageText(now - *reported)) : QString();
}

void StatusWindow::refreshRds(TimePoint now, bool changed) {
    const rds::Model& rds = status_.Rds();
    // Rates move with time alone: one decimal, as shown.
    setIfChanged(groupRate_, rds.TotalGroups() == 0
                                 ? kUnknown
                                 : tr("%1, %2 a second")
                                       .arg(rds.TotalGroups())
                                       .arg(rds.GroupsPerSecond(now), 0, 'f', 1));
    // The rate moves with time alone, the counts with every group of the station.
    setIfChanged(reception_, shown(ReceptionQualityText(status_.RdsQuality(), now)));
    int row = 0;
    std::uint32_t largest = 0;
    for (std::uint8_t type = 0; type < rds::kGroupTypes; ++type) {
        const std::uint32_t count = rds.GroupCount(type);
        if (count == 0)
            continue;
        if (groups_->rowCount() <= row)
            groups_->insertRow(row);
        setCell(groups_, row, 0, QString::fromLatin1(rds::GroupTypeName(type)));
        setCell(groups_, row, 1, QString::number(count));
        setCell(groups_, row, 2, QString::number(rds.GroupsPerSecond(type, now), 'f', 1));
        largest = std::max(largest, count);
        ++row;
    }
    groups_->setRowCount(row);
    const std::pair fitted{row, QString::number(largest).size()};
    if (fitted != groupColumnsFitted_) {
        groups_->resizeColumnToContents(0);
        groups_->resizeColumnToContents(1);
        groupColumnsFitted_ = fitted;
    }
    if (changed) {
        pi_.value = fromUtf8(PiText(rds.Pi()));
        ps_.value = fromUtf8(PsText(rds.Ps()));
        pty_.value = fromUtf8(PtyText(rds.Pty()));
        flags_.value = fromUtf8(FlagsText(rds.Tp(), rds.Ta(), rds.Music()));
        radioText_.value = wrappableGaps(fromUtf8(RadioTextText(rds.Text())));
        clock_.value = fromUtf8(ClockTimeText(rds.ClockTime()));
        af_.value = fromUtf8(AfText(rds.AfList()));
        tmc_.value = fromUtf8(TmcServiceText(rds));
        showStationDetails(rds);
    }
    const std::optional<TimePoint> lostAt = status_.StationLostAt(now);
    for (auto [value, figure] :
         {std::pair{&pi_, rds::Figure::Pi}, std::pair{&ps_, rds::Figure::Ps},
          std::pair{&pty_, rds::Figure::Pty}, std::pair{&flags_, rds::Figure::Flags},
          std::pair{&radioText_, rds::Figure::RadioText},
          std::pair{&clock_, rds::Figure::ClockTime}, std::pair{&af_, rds::Figure::Af},
          std::pair{&tmc_, rds::Figure::Tmc}, std::pair{&callLetters_, rds::Figure::Pi},
          std::pair{&longPs_, rds::Figure::LongPs}, std::pair{&ptyn_, rds::Figure::Ptyn},
          std::pair{&di_, rds::Figure::Di}, std::pair{&rtPlusItem_, rds::Figure::RtPlus},
          std::pair{&country_, rds::Figure::Ecc}, std::pair{&language_, rds::Figure::Language},
          std::pair{&pin_, rds::Figure::Pin}, std::pair{&oda_, rds::Figure::Oda},
          std::pair{&eon_, rds::Figure::Eon}})
        showAgeing(value->label, value->value, rdsAgeing(figure, now, lostAt));
    rdsValues_->Fit();
}

// The figures of the groups beyond basic tuning, RadioText and clock time; lists one item a
// line.
void StatusWindow::showStationDetails(const rds::Model& rds) {
    callLetters_.value = fromUtf8(RbdsCallLettersText(rds.Pi()));
    longPs_.value = fromUtf8(LongPsText(rds.LongPs()));
    ptyn_.value = fromUtf8(PtynText(rds.Ptyn()));
    QStringList di;
    for (const std::string& part : {DiText(rds.Di()), VersionsText(rds.VersionsSent())})
        if (!part.empty())
            di << fromUtf8(part);
    di_.value = di.join(QStringLiteral("; "));
    rtPlusItem_.value = fromUtf8(RtPlusItemText(rds));
    country_.value = fromUtf8(CountryText(rds.Pi(), rds.Ecc()));
    language_.value = fromUtf8(LanguageText(rds.Language()));
    pin_.value = fromUtf8(PinText(rds.Pin()));
    QStringList oda;
    for (const rds::Oda& application : rds.OdaList())
        oda << fromUtf8(OdaText(application));
    oda_.value = oda.join(QLatin1Char('\n'));
    QStringList eon;
    for (const rds::OtherNetwork& network : rds.OtherNetworks())
        eon << fromUtf8(OtherNetworkText(network));
    eon_.value = eon.join(QLatin1Char('\n'));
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
    for (const std::string& text :
         {PiText(rds.Pi()), PsText(rds.Ps()), LongPsText(rds.LongPs()), PtynText(rds.Ptyn()),
          RadioTextText(rds.Text()), RtPlusItemText(rds), ClockTimeText(rds.ClockTime())})
        if (!text.empty())
            lines << QString::fromStdString(text);
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void StatusWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("StatusMenu"));
    menu.addAction(tr("Copy Position"), this, &StatusWindow::CopyPosition);
    menu.addAction(tr("Copy Altitude (m)"), this, &StatusWindow::CopyAltitude);
    menu.addAction(tr("Copy RDS Texts"), this, &StatusWindow::CopyRdsTexts);
    if (!menuActions_.isEmpty()) {
        menu.addSeparator();
        menu.addActions(menuActions_);
    }
    menu.exec(event->globalPos());
}

} // namespace kelvora
