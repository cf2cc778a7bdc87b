#pragma once

#include "receiver_status.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>

class QLabel;
class QSplitter;
class QTableView;
class QTableWidget;

namespace kelvora {

class SatelliteTableModel;
class SignalBars;
class SkyPlot;

// The receiver at a glance: the fix, the satellites in a sky plot and as signal bars, and what
// the tuner hears on RDS. A window of its own beside the main window, never modal. It reads the
// status that the main window feeds (and ages what is no longer reported), up to ten times a second
// while shown, and only when something changed or time moved the rates and ages on; hidden, it does
// nothing. It opens at a size that fits the screen, down to 1024x600 with six systems in view:
// the values, the plots and the station side by side in a splitter.
class StatusWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 100;
    // Room for the header and five rows at the least.
    static constexpr QSize kSatelliteTableMinimum{240, 140};

    explicit StatusWindow(ReceiverStatus& status, QWidget* parent = nullptr);

    // Shows what the status holds now, whether or not the window is shown.
    void Refresh();

    // "lat, lon" in signed decimal degrees, as maps take them.
    void CopyPosition() const;
    // The altitude above mean sea level in metres, a bare number.
    void CopyAltitude() const;
    // PS, RadioText and clock time, one per line.
    void CopyRdsTexts() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* createGnssPart();
    QWidget* createPlots();
    QWidget* createRdsPart();
    void fitToScreen();
    void refreshGnss(ReceiverStatus::TimePoint now);
    void refreshRds(ReceiverStatus::TimePoint now);

    ReceiverStatus& status_;
    QTimer refreshTimer_{this};
    std::uint64_t shownGeneration_ = ~std::uint64_t{0};
    bool fitted_ = false;

    QLabel* fix_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* altitude_ = nullptr;
    QLabel* motion_ = nullptr;
    QLabel* dop_ = nullptr;
    QLabel* satellites_ = nullptr;
    QLabel* fixAge_ = nullptr;
    QLabel* firstFix_ = nullptr;
    SkyPlot* skyPlot_ = nullptr;
    SignalBars* signalBars_ = nullptr;
    SatelliteTableModel* satelliteModel_ = nullptr;
    QTableView* satelliteTable_ = nullptr;

    QLabel* pi_ = nullptr;
    QLabel* ps_ = nullptr;
    QLabel* pty_ = nullptr;
    QLabel* flags_ = nullptr;
    QLabel* radioText_ = nullptr;
    QLabel* clock_ = nullptr;
    QLabel* af_ = nullptr;
    QLabel* tmc_ = nullptr;
    QLabel* groupRate_ = nullptr;
    QTableWidget* groups_ = nullptr;
};

} // namespace kelvora
