#pragma once

#include "comm_functions.h"
#include "live_recording.h"
#include "paint_cadence.h"
#include "pane_log.h"
#include "pane_options.h"
#include "read_functions.h"
#include "read_tap.h"
#include "receive_view.h"
#include "receiver_history.h"
#include "receiver_status.h"
#include "session_replay.h"
#include "tmc_table.h"
#include "window_clock.h"

#include <QFont>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <span>
#include <string>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvora {

// The font the windows are laid out for: 8 points, 11 pixels high, sans-serif.
QFont WindowFont();

class HistoryController;
class LogPane;
class PlayerBar;
class StatusWindow;
class TmcMessagesWindow;
class TForm2;
class UpDownButton;

// The main window: three log panes, the command fields, the RDS/TMC read-outs, the NMEA
// statistics and the port controls. It owns the port, the message table and, while the
// port is open, the reader thread. It records the port's session into a file, and replays a
// recorded session through the same handlers as a port's units, on its own clock.
class TForm1 : public QWidget, public ReceiveView, public ReplayTarget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void SetDataWindow(TForm2* dataWindow) { Form2 = dataWindow; }
    // Chooses the port named comName (in any case) and opens it once the event loop runs, as
    // a click on Open would; false, with nothing done, if the list has no such port.
    bool OpenAtStart(const QString& comName);
    // Sets each pane's line budget and, with a log directory, starts a log per pane; returns
    // what could not be started, one line per cause, for ShowStartupProblems.
    [[nodiscard]] QStringList ApplyPaneOptions(const PaneOptions& options);
    // What went wrong while the program started (settings, lists, logs), in one error display.
    void ShowStartupProblems(const QStringList& problems);
    // The message table, or nullptr once the window has closed.
    [[nodiscard]] const KelvoraDataFunctions* GetTmcData() const { return TmcData.get(); }
    [[nodiscard]] bool IsPortOpen() const { return PortOpen; }
    [[nodiscard]] const KelvoraReadFunctions* GetReadThread() const { return ReadThread.get(); }
    [[nodiscard]] const ReceiverStatus& GetReceiverStatus() const { return Status; }
    // Shows the Receiver Status window, made on first use, and brings it to the front.
    void ShowStatusWindow();
    // Shows the Receiver History window, made on first use, and brings it to the front.
    void ShowHistoryWindow();
    [[nodiscard]] const ReceiverHistory& GetReceiverHistory() const { return History; }
    // Shows the decoded TMC messages' window, made on first use, and brings it to the front.
    void ShowTmcMessagesWindow();
    // The event list and location table the data window loaded, for the decoded messages.
    void SetTmcWording(const TmcWording& wording) { Status.SetTmcWording(wording); }
    // The history window's controller, or nullptr before the window was first shown.
    [[nodiscard]] HistoryController* GetHistoryController() const { return HistoryView; }

    // Records the open port's session into path from now on, until the port closes or
    // StopRecording; false, said in the error display, when it cannot start.
    bool StartRecording(const QString& path);
    void StopRecording();
    // Records into path from the moment a port is next opened.
    void RecordOnOpen(const QString& path) { RecordPathOnOpen = path; }
    [[nodiscard]] const session::LiveRecording& GetRecording() const { return Recording; }
    // Replays the session in path, closing the port first; false, said in the error display,
    // when the file is no session.
    bool OpenSession(const QString& path);
    // The same once the event loop runs, so that a refusal is said over the shown window.
    void OpenSessionAtStart(const QString& path);
    // The replay running, or nullptr.
    [[nodiscard]] SessionReplay* GetReplay() const { return Replay.get(); }
    [[nodiscard]] const WindowClock& GetClock() const { return Clock; }

    // Event handlers, as the controls call them.
    void OpenCloseButtonClick();
    void SettingsButtonClick();
    void ExitButtonClick();
    void FormClose();
    void SendMemoDblClick();
    void TmcMemoDblClick();
    void GpsMemoDblClick();
    void Button1Click();
    void SendButton1Click();
    void SendButton2Click();
    void SendButton3Click();
    void SendButton4Click();
    void ButtonFreqClick();
    void EditFreqExit();
    void GpsTimerTimer();

    // ReceiveView: what the reader's handlers write into the window.
    void AppendNmeaLine(std::span<const std::uint8_t> text) override;
    void AppendFrameLine(std::string_view text) override;
    void SetPiCaption(std::string_view text) override;
    void SetStationCaption(std::string_view text) override;
    void SetMessageCountCaption(std::string_view text) override;
    KelvoraDataFunctions& TmcTable() override;
    void PortLost() override;
    void UnitsHandled() override;
    void NmeaLineHandled(std::span<const std::uint8_t> line) override;
    void FrameHandled(std::span<const std::uint8_t> frame) override;

    // ReplayTarget: what a replayed session does to the window.
    void ReplayStartOver() override;
    void ReplayTimeIs(std::int64_t micros) override;
    void ReplayReceived(std::span<const std::uint8_t> bytes) override;
    void ReplaySent(std::span<const std::uint8_t> bytes) override;
    void ReplaySecondTick() override;
    void ReplayStatisticsTick() override;
    void ReplayReachedEnd(session::Reader::End end, const std::string& problem) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildStatistics();
    void setTabOrder();
    void connectHandlers();
    void stopReader();
    void closePort();
    void closeLostPort(unsigned reader);
    void rejectSettingsDialog();
    void showPortState(bool open);
    // `from`: the send button, whose field may count as a reset of the receiver.
    void send(std::span<const std::uint8_t> bytes, const QPushButton* from);
    void sendFiveByteCommand(const std::array<QLineEdit*, 5>& fields, const QPushButton* from);
    void logSent(const std::string& line);
    void logFailed(const QString& path, const QString& reason);
    void reportLogFailures();
    void applyCaptions();
    void observeHistory();
    void addResetMenu(QLineEdit* field, const QPushButton* button);
    void buildSessionActions();
    void recordSessionClick();
    void openSessionClick();
    [[nodiscard]] session::SessionInfo portSessionInfo() const;
    void checkRecording();
    void endReplay();
    // The statistics of a tick of the GPS timer, and showing them in the labels.
    void takeStatistics();
    void showStatistics();
    void keepPlayerOnScreen();
    void showTitle();

    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    LogPane* SendMemo = nullptr;
    LogPane* TmcMemo = nullptr;
    LogPane* GpsMemo = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel4 = nullptr;
    QFrame* Panel5 = nullptr;
    QFrame* Panel6 = nullptr;
    std::array<QLineEdit*, 5> Edit1x{};
    QPushButton* SendButton1 = nullptr;
    std::array<QLineEdit*, 5> Edit2x{};
    QPushButton* SendButton2 = nullptr;
    QLineEdit* Edit31 = nullptr;
    QPushButton* SendButton3 = nullptr;
    QLineEdit* Edit41 = nullptr;
    QPushButton* SendButton4 = nullptr;
    QLineEdit* EditFreq = nullptr;
    UpDownButton* UpDownFreq = nullptr;
    QPushButton* ButtonFreq = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* LabelPI = nullptr;
    QLabel* LabelStation = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label8A = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label12 = nullptr;
    // Per sentence type GGA, GSA, GSV, RMC, VTG: good count, bad count, rate.
    std::array<QLabel*, 5> GoodLabels{};
    std::array<QLabel*, 5> ErrorLabels{};
    std::array<QLabel*, 5> RateLabels{};
    struct Statistic {
        std::int32_t Good = 0;
        std::int32_t Bad = 0;
        std::int32_t Rate = 0;
    };
    std::array<Statistic, 5> ShownStatistics{};
    bool StatisticsPending = false;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* OpenCloseButton = nullptr;
    QPushButton* SettingsButton = nullptr;
    QPushButton* ExitButton = nullptr;
    QTimer GpsTimer{this};
    PaintCadence Cadence{this};
    // What the receiver tells of itself, for the status window; fed whether or not it shows.
    ReceiverStatus Status{ReceiverStatus::Clock::now()};
    StatusWindow* StatusForm = nullptr;
    QAction* StatusAction = nullptr;
    // The receiver's reporting cycles for the history window; fed whether or not it shows.
    ReceiverHistory History;
    HistoryController* HistoryView = nullptr;
    QAction* HistoryAction = nullptr;
    TmcMessagesWindow* TmcMessagesForm = nullptr;
    QAction* TmcMessagesAction = nullptr;
    // Ages the models and ends a cycle whose receiver fell silent, once a second.
    QTimer HistoryTimer{this};
    // Pane logs that stopped writing, gathered for one flush interval: a full disk stops
    // every pane's log within one, and one display says it for all.
    QList<LogFailure> LogFailures;
    QTimer LogFailureTimer{this};

    // A frame caption as the last frame set it, shown once its hand-over is done.
    struct PendingCaption {
        std::string Text;
        bool Set = false;
    };
    PendingCaption PendingPi;
    PendingCaption PendingStation;
    PendingCaption PendingMessageCount;

    // Live time, or the session's time during a replay; every model and view reads this one.
    WindowClock Clock;
    // The recording of the port's session: the reader adds what it reads through the tap.
    session::LiveRecording Recording;
    struct RecordingTap final : ReadTap {
        explicit RecordingTap(session::LiveRecording& recording) : recording(recording) {}
        void BytesRead(std::span<const std::uint8_t> bytes,
                       std::chrono::steady_clock::time_point at) override {
            recording.Add(session::Direction::Received, at, bytes);
        }
        session::LiveRecording& recording;
    } Tap{Recording};
    QString RecordPathOnOpen;
    // Shows the recording's size and length, and notices a recording that stopped on an error.
    QTimer RecordingTimer{this};
    QAction* RecordAction = nullptr;
    QAction* OpenSessionAction = nullptr;
    std::unique_ptr<SessionReplay> Replay;
    std::unique_ptr<MainThreadReceiver> ReplayReceiver;
    PlayerBar* Player = nullptr;
    // How the replayed file ended has been said, once per replay.
    bool ReplayEndSaid = false;

    bool PortOpen = false;
    unsigned ReadersStarted = 0; // tells a lost port's reader from a later one
    bool LastResult = false;
    std::unique_ptr<KelvoraCommFunctions> Comm;
    std::unique_ptr<KelvoraReadFunctions> ReadThread;
    std::unique_ptr<KelvoraDataFunctions> TmcData;
    TForm2* Form2 = nullptr;
};

} // namespace kelvora
