#include "main_window.h"

#include "commands.h"
#include "data_window.h"
#include "error_display.h"
#include "help_texts.h"
#include "history_controller.h"
#include "history_window.h"
#include "list_com_ports.h"
#include "log_line.h"
#include "log_pane.h"
#include "player_bar.h"
#include "port_names.h"
#include "status_window.h"
#include "tmc_messages_window.h"
#include "up_down_button.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QValidator>
#include <cstdio>
#include <utility>

namespace kelvora {

namespace {

constexpr int kClientWidth = 899;
constexpr int kClientHeight = 606;
constexpr std::int32_t kOpenBaudRate = 38400;
constexpr int kGpsTimerIntervalMs = 5000;
constexpr int kFrequencyDefault = 980;
// I for information: no field of the window takes Ctrl+I for itself.
const QKeySequence kStatusShortcut(Qt::CTRL | Qt::Key_I);
// H for history; free in the window as well.
const QKeySequence kHistoryShortcut(Qt::CTRL | Qt::Key_H);
constexpr int kHistoryTickMs = 1000;
// R for record, O for open: neither is taken by the window's fields or panes.
const QKeySequence kRecordShortcut(Qt::CTRL | Qt::Key_R);
const QKeySequence kOpenSessionShortcut(Qt::CTRL | Qt::Key_O);
constexpr int kRecordingCheckMs = 1000;
const QString kTitle = QStringLiteral("Kelvora v0.6");
const QString kSessionFilter = QStringLiteral("Kelvora sessions (*.pcapng);;All files (*)");

// "8N1, no flow control": data bits, parity and stop bits as a terminal program says them.
std::string lineSettingsText(const LineSettings& line) {
    static constexpr std::array<char, 5> parity{'N', 'O', 'E', 'M', 'S'};
    std::string text = std::to_string(line.ByteSize);
    text += parity.at(static_cast<std::size_t>(line.Parity));
    text += line.StopBits == StopBits::One          ? "1"
            : line.StopBits == StopBits::OneAndHalf ? "1.5"
                                                    : "2";
    std::vector<std::string> flow;
    if (line.fOutxCtsFlow || line.fRtsControl == RtsControl::Handshake)
        flow.emplace_back("RTS/CTS");
    if (line.fOutxDsrFlow || line.fDtrControl == DtrControl::Handshake)
        flow.emplace_back("DTR/DSR");
    if (line.fOutX || line.fInX)
        flow.emplace_back("XON/XOFF");
    if (flow.empty())
        return text + ", no flow control";
    text += ", flow control";
    for (const std::string& kind : flow)
        text += " " + kind;
    return text;
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// Asks for a session file; an empty text when the user cancelled.
QString chooseSessionFile(QWidget* owner, const QString& title, const char* name, bool save) {
    QFileDialog dialog(owner, title, QString(), kSessionFilter);
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.setDefaultSuffix(QStringLiteral("pcapng"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
// T for TMC; free in the window as well.
const QKeySequence kTmcMessagesShortcut(Qt::CTRL | Qt::Key_T);

// The send field's choice, by its button's name: which reset the command it sends makes.
QString resetSettingKey(const QPushButton* button) {
    return QStringLiteral("History/CountsAsReset/") + button->objectName();
}

std::optional<history::StartKind> resetKindOf(const QPushButton* button) {
    const QString name = QSettings().value(resetSettingKey(button)).toString();
    for (const auto kind :
         {history::StartKind::Cold, history::StartKind::Warm, history::StartKind::Hot})
        if (name == QLatin1StringView(history::Name(kind)))
            return kind;
    return std::nullopt;
}

const QString kPortUnavailable =
    QStringLiteral("The selected COM port is unavailable.\nTry another port, please!");

// Turns every letter typed into upper case.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

template <class Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label is one line of text sized to that text.
QLabel* makeLabel(QWidget* parent, const char* name, int left, int top, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Some show what the station sends.
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Every frame sets its captions, mostly to the text they already show: only a change is worth
// the label's re-layout and re-size.
void setCaption(QLabel* label, std::string_view text) {
    const QLatin1StringView caption(text.data(), static_cast<qsizetype>(text.size()));
    if (label->text() == caption)
        return;
    label->setText(caption);
    label->adjustSize();
}

QFrame* makePanel(QWidget* parent, const char* name, int left, int top) {
    auto* panel = place(new QFrame(parent), name, left, top, 273, 97);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    return panel;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int left, int top, int width,
                    const QString& text, bool upperCase, int maxLength) {
    auto* edit = place(new QLineEdit(parent), name, left, top, width, 21);
    if (upperCase)
        edit->setValidator(new UpperCaseValidator(edit));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setText(text);
    edit->setCursorPosition(0);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, int left, int top, int width,
                        const QString& caption, bool enabled) {
    auto* button = place(new QPushButton(caption, parent), name, left, top, width, 25);
    button->setEnabled(enabled);
    button->setAutoDefault(false);
    return button;
}

LogPane* makePane(QWidget* parent, const char* name, int left,
                  const std::vector<std::string_view>& help) {
    auto* pane = place(new LogPane(parent), name, left, 24, 273, 345);
    // One pixel smaller than the window's font, so that every help-text line fits the pane.
    QFont font = WindowFont();
    font.setPixelSize(10);
    pane->setFont(PaneFont(font));
    pane->SetLines(help);
    return pane;
}

std::string latin1Of(const QLineEdit* edit) {
    return edit->text().toLatin1().toStdString();
}

} // namespace

QFont WindowFont() {
    // Liberation Sans has the metrics of the font such windows were first laid out with.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kTitle);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(WindowFont());
    buildControls();
    ListComPorts(*ComboBox1);
    PortOpen = false;
    Comm = std::make_unique<KelvoraCommFunctions>();
    TmcData = std::make_unique<KelvoraDataFunctions>();
    setTabOrder();
    connectHandlers();
    // One paint for the three panes and the captions: whatever arrived in between is painted
    // together, at most once per few frames of the display.
    Cadence.FollowScreen(screen());
    for (LogPane* pane : {SendMemo, TmcMemo, GpsMemo})
        pane->SetCadence(&Cadence);
    connect(&Cadence, &PaintCadence::Tick, this, &TForm1::applyCaptions);
    StatusAction = new QAction(tr("Receiver Status…"), this);
    StatusAction->setObjectName(QStringLiteral("StatusAction"));
    StatusAction->setShortcut(kStatusShortcut);
    StatusAction->setShortcutContext(Qt::WindowShortcut);
    StatusAction->setToolTip(tr("The fix, the satellites and what the tuner hears on RDS"));
    connect(StatusAction, &QAction::triggered, this, &TForm1::ShowStatusWindow);
    addAction(StatusAction);
    HistoryAction = new QAction(tr("Receiver History…"), this);
    HistoryAction->setObjectName(QStringLiteral("HistoryAction"));
    HistoryAction->setShortcut(kHistoryShortcut);
    HistoryAction->setShortcutContext(Qt::WindowShortcut);
    HistoryAction->setToolTip(
        tr("Charts, deviation, signal map and time to first fix over the run"));
    connect(HistoryAction, &QAction::triggered, this, &TForm1::ShowHistoryWindow);
    addAction(HistoryAction);
    TmcMessagesAction = new QAction(tr("Decoded TMC Messages…"), this);
    TmcMessagesAction->setObjectName(QStringLiteral("TmcMessagesAction"));
    TmcMessagesAction->setShortcut(kTmcMessagesShortcut);
    TmcMessagesAction->setShortcutContext(Qt::WindowShortcut);
    TmcMessagesAction->setToolTip(
        tr("The TMC messages decoded as ISO 14819-1 (ALERT-C) means them"));
    connect(TmcMessagesAction, &QAction::triggered, this, &TForm1::ShowTmcMessagesWindow);
    addAction(TmcMessagesAction);
    buildSessionActions();
    for (LogPane* pane : {SendMemo, TmcMemo, GpsMemo}) {
        pane->AddMenuAction(StatusAction);
        pane->AddMenuAction(HistoryAction);
        pane->AddMenuAction(TmcMessagesAction);
        pane->AddMenuAction(RecordAction);
        pane->AddMenuAction(OpenSessionAction);
    }
    for (QLineEdit* field : Edit1x)
        addResetMenu(field, SendButton1);
    for (QLineEdit* field : Edit2x)
        addResetMenu(field, SendButton2);
    addResetMenu(Edit31, SendButton3);
    addResetMenu(Edit41, SendButton4);
    HistoryTimer.setInterval(kHistoryTickMs);
    connect(&HistoryTimer, &QTimer::timeout, this,
            [this] { RunHandler(this, [this] { observeHistory(); }); });
    HistoryTimer.start();
}

void TForm1::addResetMenu(QLineEdit* field, const QPushButton* button) {
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(field, &QWidget::customContextMenuRequested, this, [this, field, button](QPoint at) {
        RunHandler(this, [&] {
            std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
            QMenu* counts = menu->addMenu(tr("Counts as reset"));
            const std::optional<history::StartKind> chosen = resetKindOf(button);
            const auto choice = [&](const QString& text, std::optional<history::StartKind> kind) {
                QAction* action = counts->addAction(text);
                action->setCheckable(true);
                action->setChecked(chosen == kind);
                connect(action, &QAction::triggered, this, [button, kind] {
                    QSettings().setValue(resetSettingKey(button),
                                         kind ? QString::fromLatin1(history::Name(*kind).data())
                                              : QString());
                });
            };
            choice(tr("No"), std::nullopt);
            choice(tr("Cold"), history::StartKind::Cold);
            choice(tr("Warm"), history::StartKind::Warm);
            choice(tr("Hot"), history::StartKind::Hot);
            menu->exec(field->mapToGlobal(at));
        });
    });
}

void TForm1::ShowHistoryWindow() {
    if (!HistoryView) {
        HistoryView = new HistoryController(History, Clock, this);
        HistoryView->Window()->setFont(font());
        HistoryView->Window()->addAction(HistoryAction);
    }
    HistoryView->Show();
}

void TForm1::ShowTmcMessagesWindow() {
    if (!TmcMessagesForm) {
        TmcMessagesForm = new TmcMessagesWindow(Status.Tmc(), Clock, this);
        TmcMessagesForm->setFont(font());
        TmcMessagesForm->addAction(TmcMessagesAction);
        TmcMessagesForm->AddMenuAction(StatusAction);
        TmcMessagesForm->AddMenuAction(HistoryAction);
    }
    TmcMessagesForm->show();
    TmcMessagesForm->raise();
    TmcMessagesForm->activateWindow();
}

void TForm1::observeHistory() {
    const auto now = Clock.Now();
    Status.Tick(now);
    History.Observe(Status.Gnss(), now);
}

void TForm1::ShowStatusWindow() {
    if (!StatusForm) {
        StatusForm = new StatusWindow(Status, Clock, this);
        StatusForm->setFont(font());
        // Its own shortcut brings it back in front of the main window.
        StatusForm->addAction(StatusAction);
        StatusForm->addAction(HistoryAction);
        StatusForm->AddMenuAction(HistoryAction);
    }
    StatusForm->show();
    StatusForm->raise();
    StatusForm->activateWindow();
}

TForm1::~TForm1() {
    // The reader's handlers use this window: it must be gone first, whatever ended the window.
    ReadThread.reset();
    Replay.reset();
    if (Comm && PortOpen)
        Comm->CloseComm();
}

void TForm1::buildControls() {
    Label3 = makeLabel(this, "Label3", 16, 8, "Send Data (to GPS receiver):");
    Label2 = makeLabel(this, "Label2", 312, 8, "GNS 2.0 Data:");
    Label1 = makeLabel(this, "Label1", 608, 8, "NMEA Data:");
    SendMemo = makePane(this, "SendMemo", 16, kSendMemoHelp);
    TmcMemo = makePane(this, "TmcMemo", 312, kTmcMemoHelp);
    GpsMemo = makePane(this, "GpsMemo", 608, kGpsMemoHelp);

    // Panels first, so that the edits and buttons over them are drawn on top.
    Panel1 = makePanel(this, "Panel1", 16, 384);
    Panel2 = makePanel(this, "Panel2", 16, 496);
    Panel3 = makePanel(this, "Panel3", 312, 384);
    Panel4 = makePanel(this, "Panel4", 312, 496);
    Panel5 = makePanel(this, "Panel5", 608, 384);
    Panel6 = makePanel(this, "Panel6", 608, 496);

    const std::array<const char*, 5> names1{"Edit11", "Edit12", "Edit13", "Edit14", "Edit15"};
    const std::array<const char*, 5> names2{"Edit21", "Edit22", "Edit23", "Edit24", "Edit25"};
    const std::array<QString, 5> texts1{"FF", "56", "78", "78", "56"};
    const std::array<QString, 5> texts2{"FF", "46", "00", "78", "46"};
    for (int i = 0; i < 5; ++i) {
        Edit1x[i] = makeEdit(this, names1[i], 32 + 32 * i, 402, 25, texts1[i], true, 2);
        Edit2x[i] = makeEdit(this, names2[i], 32 + 32 * i, 442, 25, texts2[i], true, 2);
    }
    SendButton1 = makeButton(this, "SendButton1", 200, 400, 75, "Send 01", false);
    SendButton2 = makeButton(this, "SendButton2", 200, 440, 75, "Send 02", false);
    Edit31 = makeEdit(this, "Edit31", 32, 514, 153, "FF53787853", true, 0);
    SendButton3 = makeButton(this, "SendButton3", 200, 512, 75, "Send HEX", false);
    Edit41 = makeEdit(this, "Edit41", 32, 554, 153, "$PSRF103,05,00,01,01", false, 0);
    SendButton4 = makeButton(this, "SendButton4", 200, 552, 75, "Send NMEA", false);

    EditFreq =
        makeEdit(this, "EditFreq", 328, 402, 137, QString::number(kFrequencyDefault), false, 0);
    UpDownFreq =
        place(new UpDownButton(EditFreq, kMinFrequency, kMaxFrequency, kFrequencyDefault, this),
              "UpDownFreq", 465, 402, 17, 21);
    ButtonFreq = makeButton(this, "ButtonFreq", 496, 400, 75, "Set Freq.", false);

    Label9 = makeLabel(Panel3, "Label9", 16, 56, "Last PI-Code:");
    Label10 = makeLabel(Panel3, "Label10", 16, 72, "Last Station Name:");
    LabelPI = makeLabel(Panel3, "LabelPI", 128, 56, "unknown");
    LabelStation = makeLabel(Panel3, "LabelStation", 128, 72, "unknown");
    Label11 = makeLabel(Panel4, "Label11", 16, 21, "TMC Messages:");
    Label8A = makeLabel(Panel4, "Label8A", 128, 21, "0");
    Button1 = makeButton(Panel4, "Button1", 184, 16, 75, "Show TMC", true);
    Label12 = makeLabel(Panel4, "Label12", 40, 64, "+++ USE AT YOUR OWN RISK!!!  +++");
    buildStatistics();

    ComboBox1 = place(new QComboBox(this), "ComboBox1", 624, 514, 153, 21);
    OpenCloseButton = makeButton(this, "OpenCloseButton", 624, 552, 153, "Open", true);
    SettingsButton = makeButton(this, "SettingsButton", 792, 512, 75, "Settings", false);
    ExitButton = makeButton(this, "ExitButton", 792, 552, 75, "Exit", true);

    GpsTimer.setObjectName(QStringLiteral("GpsTimer"));
    GpsTimer.setInterval(kGpsTimerIntervalMs);
}

void TForm1::buildStatistics() {
    struct Row {
        const char* type;
        const char* caption;
        const char* good;
        const char* error;
        const char* rate;
    };
    // Counter order GGA, GSA, GSV, RMC, VTG; the type labels keep their design names.
    static constexpr std::array<Row, 5> rows{{
        {"Label4", "GGA:", "GGAlabel", "GGAerror", "GGArate"},
        {"Label7", "GSA:", "GSAlabel", "GSAerror", "GSArate"},
        {"Label8", "GSV:", "GSVlabel", "GSVerror", "GSVrate"},
        {"Label5", "RMC:", "RMClabel", "RMCerror", "RMCrate"},
        {"Label6", "VTG:", "VTGlabel", "VTGerror", "VTGrate"},
    }};
    for (int i = 0; i < 5; ++i) {
        int top = 8 + 16 * i;
        makeLabel(Panel5, rows[i].type, 16, top, rows[i].caption);
        GoodLabels[i] = makeLabel(Panel5, rows[i].good, 88, top, "0");
        ErrorLabels[i] = makeLabel(Panel5, rows[i].error, 152, top, "0");
        RateLabels[i] = makeLabel(Panel5, rows[i].rate, 216, top, "0");
    }
}

void TForm1::setTabOrder() {
    std::vector<QWidget*> order{OpenCloseButton};
    order.insert(order.end(), Edit1x.begin(), Edit1x.end());
    order.push_back(SendButton1);
    order.insert(order.end(), Edit2x.begin(), Edit2x.end());
    order.insert(order.end(), {SendButton2, Edit31, SendButton3, Edit41, SendButton4, EditFreq,
                               UpDownFreq, ButtonFreq, Button1, ComboBox1, SettingsButton,
                               ExitButton, SendMemo, TmcMemo, GpsMemo});
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    OpenCloseButton->setFocus();
}

void TForm1::connectHandlers() {
    auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { RunHandler(this, [&] { (this->*handler)(); }); });
    };
    on(OpenCloseButton, &QPushButton::clicked, &TForm1::OpenCloseButtonClick);
    on(SettingsButton, &QPushButton::clicked, &TForm1::SettingsButtonClick);
    on(ExitButton, &QPushButton::clicked, &TForm1::ExitButtonClick);
    on(SendMemo, &LogPane::DoubleClicked, &TForm1::SendMemoDblClick);
    on(TmcMemo, &LogPane::DoubleClicked, &TForm1::TmcMemoDblClick);
    on(GpsMemo, &LogPane::DoubleClicked, &TForm1::GpsMemoDblClick);
    // Queued: a pane may report while it takes a line, and the message box waits for the user.
    for (LogPane* pane : {SendMemo, TmcMemo, GpsMemo}) {
        connect(
            pane, &LogPane::ErrorRaised, this,
            [this](const QString& message) { ShowApplicationError(this, message); },
            Qt::QueuedConnection);
        connect(pane, &LogPane::LogFailed, this, &TForm1::logFailed);
    }
    LogFailureTimer.setSingleShot(true);
    LogFailureTimer.setInterval(PaneLog::kFlushIntervalMs + 250);
    on(&LogFailureTimer, &QTimer::timeout, &TForm1::reportLogFailures);
    on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(SendButton1, &QPushButton::clicked, &TForm1::SendButton1Click);
    on(SendButton2, &QPushButton::clicked, &TForm1::SendButton2Click);
    on(SendButton3, &QPushButton::clicked, &TForm1::SendButton3Click);
    on(SendButton4, &QPushButton::clicked, &TForm1::SendButton4Click);
    on(ButtonFreq, &QPushButton::clicked, &TForm1::ButtonFreqClick);
    on(&GpsTimer, &QTimer::timeout, &TForm1::GpsTimerTimer);
    EditFreq->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditFreq && event->type() == QEvent::FocusOut) {
        // Leaving the field within the window, not the window losing activation.
        auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RunHandler(this, [this] { EditFreqExit(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    RunHandler(this, [this] { FormClose(); });
    event->accept();
}

void TForm1::OpenCloseButtonClick() {
    if (!PortOpen) {
        LastResult =
            Comm->OpenComm(ComboBox1->currentText().toLatin1().toStdString(), kOpenBaudRate);
        if (!LastResult) {
            QMessageBox box(QMessageBox::Critical, kApplicationTitle, kPortUnavailable,
                            QMessageBox::Ok, this);
            box.setObjectName(QStringLiteral("PortUnavailable"));
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return;
        }
        endReplay();
        Status.PortOpened(ComboBox1->currentText().toLatin1().toStdString(), Clock.Now());
        History.Reset();
        PortOpen = true;
        showPortState(true);
        // Started before the reader, so that the recording holds the first byte read.
        if (!RecordPathOnOpen.isEmpty())
            StartRecording(std::exchange(RecordPathOnOpen, QString()));
        ReadThread = std::make_unique<KelvoraReadFunctions>(false, Comm->GetHandle(), *this, &Tap);
        ++ReadersStarted;
        return;
    }
    closePort();
}

bool TForm1::OpenAtStart(const QString& comName) {
    const int index = ComboBox1->findText(comName, Qt::MatchFixedString);
    if (index < 0)
        return false;
    ComboBox1->setCurrentIndex(index);
    // From the event loop, so that a port that will not open is said over the shown window.
    QTimer::singleShot(0, this, [this] {
        RunHandler(this, [this] {
            if (!PortOpen)
                OpenCloseButtonClick();
        });
    });
    return true;
}

void TForm1::closePort() {
    stopReader();
    StopRecording();
    LastResult = Comm->CloseComm();
    // The handle is given up and nothing is read from here on, even when closing it failed.
    Status.PortClosed(Clock.Now());
    if (!LastResult)
        return;
    PortOpen = false;
    showPortState(false);
}

void TForm1::PortLost() {
    // Called inside the reader's hand-over, which stopping the reader would wait for: the port
    // is closed once the hand-over has returned.
    unsigned reader = ReadersStarted;
    QMetaObject::invokeMethod(
        this, [this, reader] { RunHandler(this, [this, reader] { closeLostPort(reader); }); },
        Qt::QueuedConnection);
}

void TForm1::closeLostPort(unsigned reader) {
    // The user may have closed the port, or closed and opened it again, meanwhile.
    if (!Comm || !PortOpen || reader != ReadersStarted)
        return;
    QString name = QString::fromStdString(Comm->GetPortName());
    rejectSettingsDialog();
    closePort();
    QMessageBox box(QMessageBox::Critical, kApplicationTitle,
                    QStringLiteral("The COM port %1 is no longer available.").arg(name),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("PortLost"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TForm1::rejectSettingsDialog() {
    // Its settings are for the port that went: rejected, it applies none of them, and the box
    // below is not shown over a dialog for a port that is closed. The dialog's own event loop
    // ends once this handler has returned to it.
    auto* dialog = findChild<QDialog*>(QStringLiteral("CommConfigDialog"));
    if (dialog && dialog->isVisible())
        dialog->reject();
}

void TForm1::stopReader() {
    // Asked to stop, then destroyed: destroying waits for its end and serves its last hand-over.
    if (ReadThread) {
        ReadThread->Terminate();
        ReadThread.reset();
    }
}

void TForm1::showPortState(bool open) {
    OpenCloseButton->setText(open ? "Close" : "Open");
    for (QPushButton* button :
         {SendButton1, SendButton2, SendButton3, SendButton4, SettingsButton, ButtonFreq})
        button->setEnabled(open);
    RecordAction->setEnabled(open);
    ComboBox1->setEnabled(!open);
    if (open)
        GpsTimer.start();
    else
        GpsTimer.stop();
}

void TForm1::SettingsButtonClick() {
    if (PortOpen)
        LastResult = Comm->ShowCommDialog(this);
}

void TForm1::ExitButtonClick() {
    close();
}

void TForm1::FormClose() {
    if (!Comm)
        return;
    if (PortOpen) {
        stopReader();
        LastResult = Comm->CloseComm();
    }
    RecordingTimer.stop();
    std::string error;
    if (!Recording.Stop(error))
        std::fprintf(stderr, "kelvora: %s\n", error.c_str());
    Player->Follow(nullptr);
    Replay.reset();
    Comm.reset();
    TmcData.reset();
}

QStringList TForm1::ApplyPaneOptions(const PaneOptions& options) {
    for (LogPane* pane : {SendMemo, TmcMemo, GpsMemo})
        pane->SetBudget(options.budget);
    if (options.logDir.isEmpty())
        return {};
    if (!QDir().mkpath(options.logDir))
        return {QStringLiteral("Cannot create the log directory %1").arg(options.logDir)};
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    QList<LogFailure> failures;
    for (LogPane* pane : {SendMemo, TmcMemo, GpsMemo}) {
        const QString path = PaneLogPath(options.logDir, pane->objectName(), started);
        QString reason;
        if (!pane->StartLog(path, reason))
            failures.append({path, reason});
    }
    return WordLogFailures(failures, true);
}

void TForm1::ShowStartupProblems(const QStringList& problems) {
    if (!problems.isEmpty())
        ShowApplicationError(this, problems.join(QLatin1Char('\n')));
}

void TForm1::logFailed(const QString& path, const QString& reason) {
    LogFailures.append({path, reason});
    if (!LogFailureTimer.isActive())
        LogFailureTimer.start();
}

void TForm1::reportLogFailures() {
    const QStringList lines = WordLogFailures(std::exchange(LogFailures, {}), false);
    if (!lines.isEmpty())
        ShowApplicationError(this, lines.join(QLatin1Char('\n')));
}

void TForm1::SendMemoDblClick() {
    SendMemo->Clear();
}
void TForm1::TmcMemoDblClick() {
    TmcMemo->Clear();
}
void TForm1::GpsMemoDblClick() {
    GpsMemo->Clear();
}

void TForm1::Button1Click() {
    if (Form2)
        Form2->exec();
}

void TForm1::logSent(const std::string& line) {
    SendMemo->AppendLine(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
}

// Every send path writes here: a tuner command that reached the port loses the RDS station
// until its PI code is confirmed again, so that nothing heard before shows as current.
// A field marked as a reset starts a time-to-first-fix trial once its command is written.
void TForm1::send(std::span<const std::uint8_t> bytes, const QPushButton* from) {
    logSent(Comm->WriteData(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    // What reached the port, also when only a part did, as the receiver got it.
    const std::size_t done = std::min<std::size_t>(Comm->GetBytesWritten(), bytes.size());
    if (done > 0)
        Recording.Add(session::Direction::Sent, std::chrono::steady_clock::now(),
                      bytes.first(done));
    const bool written = Comm->GetLastOk() && done == bytes.size();
    if (written && HoldsTunerCommand(bytes))
        Status.TunerChanged(Clock.Now());
    if (written)
        if (const auto kind = resetKindOf(from))
            History.MarkStart(*kind, Clock.Now());
}

void TForm1::sendFiveByteCommand(const std::array<QLineEdit*, 5>& fields, const QPushButton* from) {
    if (!PortOpen)
        return;
    std::string joined;
    for (const QLineEdit* field : fields)
        joined += latin1Of(field);
    send(FiveByteCommand(joined), from);
}

void TForm1::SendButton1Click() {
    sendFiveByteCommand(Edit1x, SendButton1);
}
void TForm1::SendButton2Click() {
    sendFiveByteCommand(Edit2x, SendButton2);
}

void TForm1::SendButton3Click() {
    if (!PortOpen)
        return;
    send(HexCommand(latin1Of(Edit31)), SendButton3);
}

void TForm1::SendButton4Click() {
    if (!PortOpen)
        return;
    const std::string sentence = CompleteNmeaSentence(latin1Of(Edit41));
    send(std::span(reinterpret_cast<const std::uint8_t*>(sentence.data()), sentence.size()),
         SendButton4);
}

void TForm1::ButtonFreqClick() {
    if (!PortOpen)
        return;
    std::int32_t frequency = StrToInt(latin1Of(EditFreq));
    // A value typed out of range reaches here only when the field never lost the focus;
    // it is clamped as leaving the field would have done, so the command stays valid.
    if (auto clamped = ClampedFrequencyText(frequency))
        EditFreq->setText(QString::fromStdString(*clamped));
    send(FrequencyCommand(frequency), ButtonFreq);
}

void TForm1::EditFreqExit() {
    std::int32_t frequency = StrToInt(latin1Of(EditFreq));
    if (auto clamped = ClampedFrequencyText(frequency))
        EditFreq->setText(QString::fromStdString(*clamped));
}

void TForm1::GpsTimerTimer() {
    takeStatistics();
    showStatistics();
}

void TForm1::takeStatistics() {
    for (std::size_t i = 0; i < GoodLabels.size(); ++i) {
        SentenceCounter& counter = ReadModule.SentenceCounters[i];
        ShownStatistics[i] = {counter.Good, counter.Bad, counter.Good - counter.Previous};
        counter.Previous = counter.Good;
    }
    StatisticsPending = true;
}

// A label that changes lays itself out anew, which costs more than the counting of a few
// thousand sentences: a replay that feeds at once shows the last tick's figures per step.
void TForm1::showStatistics() {
    if (!StatisticsPending)
        return;
    StatisticsPending = false;
    for (std::size_t i = 0; i < GoodLabels.size(); ++i) {
        setCaption(GoodLabels[i], std::to_string(ShownStatistics[i].Good));
        setCaption(ErrorLabels[i], std::to_string(ShownStatistics[i].Bad));
        setCaption(RateLabels[i], std::to_string(ShownStatistics[i].Rate));
    }
}

void TForm1::AppendNmeaLine(std::span<const std::uint8_t> text) {
    GpsMemo->AppendLine(PaneLineFromBytes(text));
}

void TForm1::AppendFrameLine(std::string_view text) {
    TmcMemo->AppendLine(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

// The handlers set the captions frame by frame; the labels take only the latest texts, on the
// window's paint cadence, since nothing is painted in between.
void TForm1::SetPiCaption(std::string_view text) {
    PendingPi = {std::string(text), true};
}
void TForm1::SetStationCaption(std::string_view text) {
    PendingStation = {std::string(text), true};
}
void TForm1::SetMessageCountCaption(std::string_view text) {
    PendingMessageCount = {std::string(text), true};
}
void TForm1::NmeaLineHandled(std::span<const std::uint8_t> line) {
    const auto now = Clock.Now();
    Status.FeedNmeaLine(line, now);
    History.Observe(Status.Gnss(), now);
}
void TForm1::FrameHandled(std::span<const std::uint8_t> frame) {
    Status.FeedFrame(frame, Clock.Now());
}
void TForm1::UnitsHandled() {
    if (PendingPi.Set || PendingStation.Set || PendingMessageCount.Set)
        Cadence.Request();
}
void TForm1::applyCaptions() {
    for (auto [label, pending] :
         {std::pair{LabelPI, &PendingPi}, std::pair{LabelStation, &PendingStation},
          std::pair{Label8A, &PendingMessageCount}}) {
        if (pending->Set)
            setCaption(label, pending->Text);
        pending->Set = false;
    }
}
KelvoraDataFunctions& TForm1::TmcTable() {
    return *TmcData;
}

void TForm1::buildSessionActions() {
    RecordAction = new QAction(tr("Record Session…"), this);
    RecordAction->setObjectName(QStringLiteral("RecordAction"));
    RecordAction->setShortcut(kRecordShortcut);
    RecordAction->setShortcutContext(Qt::WindowShortcut);
    RecordAction->setToolTip(tr("Records the open port's bytes in both directions, with their "
                                "times, into a session file"));
    RecordAction->setEnabled(false);
    connect(RecordAction, &QAction::triggered, this,
            [this] { RunHandler(this, [this] { recordSessionClick(); }); });
    addAction(RecordAction);
    OpenSessionAction = new QAction(tr("Open Session…"), this);
    OpenSessionAction->setObjectName(QStringLiteral("OpenSessionAction"));
    OpenSessionAction->setShortcut(kOpenSessionShortcut);
    OpenSessionAction->setShortcutContext(Qt::WindowShortcut);
    OpenSessionAction->setToolTip(tr("Replays a recorded session in the window"));
    connect(OpenSessionAction, &QAction::triggered, this,
            [this] { RunHandler(this, [this] { openSessionClick(); }); });
    addAction(OpenSessionAction);
    RecordingTimer.setInterval(kRecordingCheckMs);
    connect(&RecordingTimer, &QTimer::timeout, this,
            [this] { RunHandler(this, [this] { checkRecording(); }); });
    Player = new PlayerBar(this);
    Player->hide();
}

void TForm1::recordSessionClick() {
    if (Recording.Active())
        return StopRecording();
    if (!PortOpen)
        return;
    const QString path =
        chooseSessionFile(this, tr("Record Session"), "RecordSessionChooser", true);
    if (!path.isEmpty() && PortOpen)
        StartRecording(path);
}

session::SessionInfo TForm1::portSessionInfo() const {
    session::SessionInfo info;
    info.Port = Comm->GetPortName();
    info.Device = DevicePathForPort(info.Port).value_or(std::string());
    info.BaudRate = Comm->GetCommConfig().dcb.BaudRate;
    info.LineSettings = lineSettingsText(Comm->GetCommConfig().dcb);
    info.Program = "Kelvora " KELVORA_VERSION;
    return info;
}

bool TForm1::StartRecording(const QString& path) {
    std::string error;
    if (!PortOpen || !Recording.Start(path.toStdString(), portSessionInfo(), error)) {
        ShowApplicationError(this, QStringLiteral("Cannot record the session into %1: %2")
                                       .arg(path, PortOpen ? QString::fromStdString(error)
                                                           : QStringLiteral("no port is open")));
        return false;
    }
    RecordAction->setText(tr("Stop Recording"));
    RecordingTimer.start();
    showTitle();
    return true;
}

void TForm1::StopRecording() {
    if (!Recording.Active())
        return;
    const QString path = QString::fromStdString(Recording.Path());
    RecordingTimer.stop();
    std::string error;
    const bool clean = Recording.Stop(error);
    RecordAction->setText(tr("Record Session…"));
    showTitle();
    if (!clean)
        ShowApplicationError(this, QStringLiteral("Recording the session into %1 stopped: %2")
                                       .arg(path, QString::fromStdString(error)));
}

// A recording that stopped writing (a full disk, a file size limit) is ended and said once;
// what it wrote stays a session that replays up to there.
void TForm1::checkRecording() {
    if (!Recording.Error().empty())
        return StopRecording();
    showTitle();
}

void TForm1::showTitle() {
    if (Replay) {
        setWindowTitle(QStringLiteral("%1 — replay of %2 (%3)")
                           .arg(kTitle, fileName(Replay->Path()),
                                QString::fromStdString(Replay->Info().Port)));
        return;
    }
    if (Recording.Active()) {
        const auto elapsed = Recording.Elapsed(std::chrono::steady_clock::now());
        setWindowTitle(
            QStringLiteral("%1 — recording %2: %3, %4")
                .arg(kTitle, fileName(QString::fromStdString(Recording.Path())),
                     QLocale::c().formattedDataSize(static_cast<qint64>(Recording.Bytes()), 1,
                                                    QLocale::DataSizeSIFormat),
                     SessionTimeText(elapsed.count())));
        return;
    }
    setWindowTitle(kTitle);
}

void TForm1::openSessionClick() {
    const QString path = chooseSessionFile(this, tr("Open Session"), "OpenSessionChooser", false);
    if (!path.isEmpty())
        OpenSession(path);
}

void TForm1::OpenSessionAtStart(const QString& path) {
    QTimer::singleShot(0, this, [this, path] { RunHandler(this, [&] { OpenSession(path); }); });
}

bool TForm1::OpenSession(const QString& path) {
    QString error;
    std::unique_ptr<SessionReplay> replay = SessionReplay::Open(path, *this, this, error);
    if (!replay) {
        // The reason names the file.
        ShowApplicationError(this, QStringLiteral("Cannot replay %1").arg(error));
        return false;
    }
    if (PortOpen)
        closePort();
    endReplay();
    Replay = std::move(replay);
    ReplayReceiver = std::make_unique<MainThreadReceiver>(*this);
    ReplayEndSaid = false;
    // The models age by the session's ticks from here on, not by the wall clock's.
    HistoryTimer.stop();
    setFixedSize(kClientWidth, kClientHeight + PlayerBar::kHeight);
    Player->setGeometry(0, kClientHeight, kClientWidth, PlayerBar::kHeight);
    Player->Follow(Replay.get());
    connect(Replay.get(), &SessionReplay::Moved, this, &TForm1::showStatistics);
    Player->show();
    keepPlayerOnScreen();
    showTitle();
    Replay->Start();
    return true;
}

// The bar makes the window taller: on a low screen the window moves up until the bar shows,
// even if its top then leaves the screen.
void TForm1::keepPlayerOnScreen() {
    if (!isVisible() || !screen())
        return;
    const int below = frameGeometry().bottom() - screen()->availableGeometry().bottom();
    if (below > 0)
        move(x(), y() - below);
}

void TForm1::endReplay() {
    if (!Replay)
        return;
    Player->Follow(nullptr);
    Player->hide();
    setFixedSize(kClientWidth, kClientHeight);
    Replay.reset();
    ReplayReceiver.reset();
    Clock.FollowLive();
    HistoryTimer.start();
    showTitle();
}

void TForm1::ReplayStartOver() {
    Clock.StartReplay();
    for (LogPane* pane : {SendMemo, TmcMemo, GpsMemo})
        pane->Clear();
    ReplayReceiver->Reset();
    *TmcData = KelvoraDataFunctions();
    PendingPi = PendingStation = PendingMessageCount = {};
    setCaption(LabelPI, "unknown");
    setCaption(LabelStation, "unknown");
    setCaption(Label8A, "0");
    GpsTimerTimer();
    Status.PortOpened(Replay->Info().Port + " (replay)", Clock.Now());
    History.Reset();
}

void TForm1::ReplayTimeIs(std::int64_t micros) {
    Clock.SetReplayMicros(micros);
}

void TForm1::ReplayReceived(std::span<const std::uint8_t> bytes) {
    ReplayReceiver->Receive(bytes);
}

void TForm1::ReplaySent(std::span<const std::uint8_t> bytes) {
    const auto count = static_cast<std::uint32_t>(bytes.size());
    logSent(FormatLogLine("Tx ", count, count, bytes));
    if (HoldsTunerCommand(bytes))
        Status.TunerChanged(Clock.Now());
}

void TForm1::ReplaySecondTick() {
    observeHistory();
}

void TForm1::ReplayStatisticsTick() {
    takeStatistics();
}

void TForm1::ReplayReachedEnd(session::Reader::End end, const std::string& problem) {
    if (ReplayEndSaid || end == session::Reader::End::Complete)
        return;
    ReplayEndSaid = true;
    const QString where = QString::fromStdString(problem);
    if (end == session::Reader::End::CutOff) {
        Player->SetNote(
            tr("The recording ends in a cut-off block (%1); replayed up to there.").arg(where));
        return;
    }
    Player->SetNote(tr("Damaged at %1; replayed up to there.").arg(where));
    // Said once the feed has returned to the event loop: the box waits for the user.
    const QString message = QStringLiteral("The session %1 is damaged at %2. It was replayed up "
                                           "to there.")
                                .arg(Replay->Path(), where);
    QTimer::singleShot(0, this, [this, message] { ShowApplicationError(this, message); });
}

} // namespace kelvora
