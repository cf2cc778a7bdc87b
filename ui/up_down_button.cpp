/*
 * Steps the number in an edit from two stacked arrows or the Up and Down keys. A click on an
 * arrow, a key pressed on this widget and a key pressed in the edit, which the event filter
 * catches, all end in StepBy. The edit's text is what a step starts from; position_ only stands in
 * while that text is no number.
 */
#include "up_down_button.h"

#include "commands.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvora {

namespace {

QToolButton* makeArrow(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // An arrow that takes no focus leaves the keyboard in the edit when it is clicked.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

} // namespace

UpDownButton::UpDownButton(QLineEdit* buddy, int minimum, int maximum, int position,
                           QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum), position_(position),
      up_(makeArrow(Qt::UpArrow, this)), down_(makeArrow(Qt::DownArrow, this)) {
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
    buddy_->installEventFilter(this);
}

void UpDownButton::StepBy(int delta) {
    auto typed = ParseInteger(buddy_->text().toLatin1().toStdString());
    // Typed text is clamped before the step: in a range of 0 to 10, a typed 50 steps down to 9,
    // not 49.
    int from = typed ? std::clamp(*typed, minimum_, maximum_) : position_;
    position_ = std::clamp(from + delta, minimum_, maximum_);
    buddy_->setText(QString::number(position_));
}

bool UpDownButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepBy(key == Qt::Key_Up ? 1 : -1);
            // Consumed, so that the edit does not handle the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDownButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        StepBy(event->key() == Qt::Key_Up ? 1 : -1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace kelvora
