#include "player_bar.h"

#include "error_display.h"
#include "session_file.h"
#include "session_replay.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace kelvora {

namespace {

QLabel* plainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Parts of it come from the file.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString wallTimeText(std::int64_t microsSince1970) {
    return QDateTime::fromMSecsSinceEpoch(microsSince1970 / 1000, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" UTC");
}

QString aboutText(const session::SessionInfo& info) {
    QStringList parts{QString::fromStdString(info.Port), QString::fromStdString(info.Device)};
    if (info.BaudRate > 0)
        parts << QStringLiteral("%1 baud").arg(info.BaudRate);
    parts << QString::fromStdString(info.LineSettings)
          << QStringLiteral("recorded by %1").arg(QString::fromStdString(info.Program));
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QString SessionTimeText(std::int64_t micros) {
    const std::int64_t seconds = micros / 1'000'000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

PlayerBar::PlayerBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PlayerBar"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 3, 8, 3);
    grid->setVerticalSpacing(2);
    play_ = new QPushButton(tr("Pause"), this);
    play_->setObjectName(QStringLiteral("PlayButton"));
    play_->setAutoDefault(false);
    play_->setFixedWidth(64);
    speed_ = new QComboBox(this);
    speed_->setObjectName(QStringLiteral("SpeedBox"));
    speed_->addItem(tr("1×"), int(session::ReplaySpeed::Normal));
    speed_->addItem(tr("2×"), int(session::ReplaySpeed::Double));
    speed_->addItem(tr("10×"), int(session::ReplaySpeed::Ten));
    speed_->addItem(tr("as fast as possible"), int(session::ReplaySpeed::Fastest));
    speed_->setToolTip(tr("Replay speed"));
    speed_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("SeekSlider"));
    slider_->setToolTip(tr("Session time: drag to seek"));
    time_ = plainLabel(this, "SessionTime");
    time_->setToolTip(tr("Session time since the recording began, and the session's length"));
    wallTime_ = plainLabel(this, "RecordedAt");
    wallTime_->setToolTip(tr("When this moment was recorded, by the recording computer's clock"));
    about_ = plainLabel(this, "SessionAbout");
    note_ = plainLabel(this, "ReplayNote");
    grid->addWidget(play_, 0, 0);
    grid->addWidget(speed_, 0, 1);
    grid->addWidget(slider_, 0, 2);
    grid->addWidget(time_, 0, 3);
    grid->addWidget(wallTime_, 0, 4);
    grid->addWidget(about_, 1, 0, 1, 3);
    grid->addWidget(note_, 1, 3, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(2, 1);

    connect(play_, &QPushButton::clicked, this,
            [this] { RunHandler(window(), [this] { playOrPause(); }); });
    connect(speed_, &QComboBox::activated, this, [this] {
        RunHandler(window(), [this] {
            if (replay_)
                replay_->SetSpeed(session::ReplaySpeed(speed_->currentData().toInt()));
        });
    });
    connect(slider_, &QSlider::sliderReleased, this,
            [this] { RunHandler(window(), [this] { seekToSlider(); }); });
    // A click beside the handle or a key moves the slider without a drag.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove)
            return;
        QMetaObject::invokeMethod(
            this, [this] { RunHandler(window(), [this] { seekToSlider(); }); },
            Qt::QueuedConnection);
    });
}

void PlayerBar::Follow(SessionReplay* replay) {
    if (replay_)
        disconnect(replay_, nullptr, this, nullptr);
    replay_ = replay;
    note_->clear();
    if (!replay_)
        return;
    slider_->setRange(0, static_cast<int>(replay_->Duration() / kSliderStepMicros));
    slider_->setPageStep(static_cast<int>(60'000'000 / kSliderStepMicros));
    slider_->setSingleStep(static_cast<int>(1'000'000 / kSliderStepMicros));
    about_->setText(aboutText(replay_->Info()));
    connect(replay_, &SessionReplay::Moved, this, &PlayerBar::refresh);
    refresh();
}

void PlayerBar::SetNote(const QString& note) {
    note_->setText(note);
}

void PlayerBar::refresh() {
    if (!replay_)
        return;
    const std::int64_t at = replay_->Position();
    play_->setText(replay_->Playing() ? tr("Pause") : tr("Play"));
    speed_->setCurrentIndex(speed_->findData(int(replay_->Speed())));
    if (!slider_->isSliderDown())
        slider_->setValue(static_cast<int>(at / kSliderStepMicros));
    time_->setText(SessionTimeText(at) + QStringLiteral(" / ") +
                   SessionTimeText(replay_->Duration()));
    wallTime_->setText(wallTimeText(replay_->Info().StartMicros + at));
}

void PlayerBar::playOrPause() {
    if (!replay_)
        return;
    if (replay_->Playing())
        replay_->Pause();
    else
        replay_->Play();
}

void PlayerBar::seekToSlider() {
    if (replay_)
        replay_->SeekTo(static_cast<std::int64_t>(slider_->sliderPosition()) * kSliderStepMicros);
}

} // namespace kelvora
