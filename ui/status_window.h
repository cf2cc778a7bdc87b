#pragma once

#include "receiver_status.h"
#include "window_clock.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>

class QLabel;
class QSplitter;
class QTableView;
class QTableWidget;

namespace kelvora {

class SatelliteTableModel;
class ValuesScrollArea;
class SignalBars;
class SkyPlot;

// The receiver at a glance: the port, the fix, the satellites in a sky plot and as signal bars,
// and what the tuner hears on RDS. A window of its own beside the main window, never modal. It
// reads the status that the main window feeds (and ages what is no longer reported), up to four
// times a second while shown, and only when something changed or time moved the rates and ages
// on; hidden, it does nothing. A value that its model no longer counts as current is greyed and
// says how old it is; what the station sent is greyed once the station is lost. It opens at a
// size that fits the screen, down to 1024x600 with six systems in view: the values, the plots
// and the station side by side in a splitter, the station's values scrolling where the screen
// is too low for all of them.
class StatusWindow : public QWidget {
    Q_OBJECT
public:
    // A receiver reports its fix and satellites once or a few times a second, and ages are told
    // in whole seconds: four refreshes a second show every change soon enough, and a receiver
    // that sends faster does not repaint the plots and tables more often than that.
    static constexpr int kRefreshIntervalMs = 250;
    // Room for the header and five rows at the least.
    static constexpr QSize kSatelliteTableMinimum{240, 140};

    // clock: the main window's, live or a replay's.
    StatusWindow(ReceiverStatus& status, const WindowClock& clock, QWidget* parent = nullptr);

    // Shows what the status holds now by the clock, whether or not the window is shown.
    void Refresh();
    // The same at a given time: what is old and lost, and how old, is judged at now.
    void Refresh(ReceiverStatus::TimePoint now);

    // "lat, lon" in signed decimal degrees, as maps take them.
    void CopyPosition() const;
    // The altitude above mean sea level in metres, a bare number.
    void CopyAltitude() const;
    // PI, PS, long PS, PTYN, RadioText, the RT+ item and clock time, one per line.
    void CopyRdsTexts() const;
    // Adds an action of another window to the context menu, after the window's own.
    void AddMenuAction(QAction* action) { menuActions_.append(action); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    using TimePoint = ReceiverStatus::TimePoint;

    QList<QAction*> menuActions_;

    // A value label and its value as the model last gave it, before what ageing adds; empty
    // while unknown.
    struct AgeingValue {
        QLabel* label = nullptr;
        QString value;
    };

    QWidget* createGnssPart();
    QWidget* createPlots();
    QWidget* createRdsPart();
    void fitToScreen();
    void refreshGnss(TimePoint now, bool changed);
    void refreshRds(TimePoint now, bool changed);
    void showStationDetails(const rds::Model& rds);
    void showFix(TimePoint now);
    // "(last known, 12 s ago)" for a GNSS figure that is no longer current; empty while it is.
    [[nodiscard]] QString gnssAgeing(gnss::Figure figure, TimePoint now) const;
    // "(lost 4 s ago)" while the station is lost, else as gnssAgeing.
    [[nodiscard]] QString rdsAgeing(rds::Figure figure, TimePoint now,
                                    std::optional<TimePoint> lostAt) const;

    ReceiverStatus& status_;
    const WindowClock& windowClock_;
    QTimer refreshTimer_{this};
    std::uint64_t shownGeneration_ = ~std::uint64_t{0};
    bool fitted_ = false;

    QLabel* port_ = nullptr;
    QLabel* fix_ = nullptr;
    AgeingValue time_;
    AgeingValue position_;
    AgeingValue altitude_;
    AgeingValue motion_;
    AgeingValue dop_;
    AgeingValue satellites_;
    QLabel* fixAge_ = nullptr;
    QLabel* firstFix_ = nullptr;
    SkyPlot* skyPlot_ = nullptr;
    SignalBars* signalBars_ = nullptr;
    SatelliteTableModel* satelliteModel_ = nullptr;
    QTableView* satelliteTable_ = nullptr;

    AgeingValue pi_;
    AgeingValue ps_;
    AgeingValue pty_;
    AgeingValue flags_;
    AgeingValue radioText_;
    AgeingValue clock_;
    AgeingValue af_;
    AgeingValue tmc_;
    AgeingValue callLetters_;
    AgeingValue longPs_;
    AgeingValue ptyn_;
    AgeingValue di_;
    AgeingValue rtPlusItem_;
    AgeingValue country_;
    AgeingValue language_;
    AgeingValue pin_;
    AgeingValue oda_;
    AgeingValue eon_;
    QLabel* groupRate_ = nullptr;
    QLabel* reception_ = nullptr;
    ValuesScrollArea* rdsValues_ = nullptr;
    QTableWidget* groups_ = nullptr;
    // The rows and the digits of the largest count that the group table's columns fit.
    std::pair<int, qsizetype> groupColumnsFitted_{-1, 0};
};

} // namespace kelvora
