#pragma once

#include <QFrame>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace kelvora {

class SessionReplay;

// The controls of a replay, shown below the main window's controls only while a session is
// replayed: play and pause, the speed, a slider that seeks, the session's time and the
// wall-clock time (UTC) at which that moment was recorded, and a line on what was recorded.
class PlayerBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    // The slider moves in steps of this much session time.
    static constexpr std::int64_t kSliderStepMicros = 100'000;

    explicit PlayerBar(QWidget* parent);

    // Follows replay from now on; nullptr lets go of it.
    void Follow(SessionReplay* replay);
    // A calm note on how the file ended, beside the line on what was recorded.
    void SetNote(const QString& note);

private:
    void refresh();
    void playOrPause();
    void seekToSlider();

    SessionReplay* replay_ = nullptr;
    QPushButton* play_ = nullptr;
    QComboBox* speed_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* wallTime_ = nullptr;
    QLabel* about_ = nullptr;
    QLabel* note_ = nullptr;
};

// "01:02:03" for a session time; hours grow beyond two digits as needed.
QString SessionTimeText(std::int64_t micros);

} // namespace kelvora
