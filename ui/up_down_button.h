#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace kelvora {

// A spin button attached to an edit: each step reads the edit's number (its own last
// position when the text is no number), moves it by one within the range without wrapping,
// and writes it back in plain decimal. The Up and Down keys in the edit step it as well.
// Typed text is not limited by it.
class UpDownButton : public QWidget {
    Q_OBJECT
public:
    UpDownButton(QLineEdit* buddy, int minimum, int maximum, int position, QWidget* parent);

    [[nodiscard]] int Position() const { return position_; }
    void StepBy(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* buddy_;
    int minimum_;
    int maximum_;
    int position_;
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace kelvora
