#pragma once

// A modal dialog, message box or popup that no test answers waits in its event loop for a
// click that never comes, and the binary hangs until ctest's time-out without saying why. The
// guard looks at the active popup and modal widget while any event loop runs; one that the
// test has not said it expects is closed at once and fails the running test with its object
// name, title and text. A test says what it expects with an ExpectDialog token, by object name,
// for as long as the token lives.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace kelvora::test {

class DialogGuard : public QObject {
public:
    // Short enough that a surprise box ends its test at once; the widgets the guard looks at
    // are the top of two stacks, so a look costs nothing.
    static constexpr int kLookIntervalMs = 50;

    DialogGuard() {
        look_.setInterval(kLookIntervalMs);
        connect(&look_, &QTimer::timeout, this, &DialogGuard::look);
        look_.start();
    }

    static void expect(const QString& name) { ++expected()[name]; }
    static void unexpect(const QString& name) {
        auto it = expected().find(name);
        if (it != expected().end() && --it->second == 0)
            expected().erase(it);
    }

private:
    static std::map<QString, int>& expected() {
        static std::map<QString, int> names;
        return names;
    }

    // What a dialog or popup shows, for the failure message: "unexpected dialog LoadReport
    // ("Load Location Table"): No location table in …".
    static QString describe(const QWidget& widget) {
        const QString name =
            widget.objectName().isEmpty() ? widget.metaObject()->className() : widget.objectName();
        QString described =
            QStringLiteral("unexpected %1 %2")
                .arg(qobject_cast<const QMenu*>(&widget) ? "popup" : "dialog", name);
        if (!widget.windowTitle().isEmpty())
            described += QStringLiteral(" (\"%1\")").arg(widget.windowTitle());
        const QString text = shownText(widget);
        if (!text.isEmpty())
            described += QStringLiteral(": ") + text;
        return described;
    }

    static QString shownText(const QWidget& widget) {
        QStringList texts;
        if (const auto* box = qobject_cast<const QMessageBox*>(&widget)) {
            texts << box->text() << box->informativeText();
        } else if (const auto* menu = qobject_cast<const QMenu*>(&widget)) {
            for (const QAction* action : menu->actions())
                texts << action->text();
        } else {
            for (const QLabel* label : widget.findChildren<QLabel*>())
                texts << label->text();
        }
        texts.removeAll(QString());
        return texts.join(QStringLiteral(" | "));
    }

    void look() {
        for (QWidget* shown :
             {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
            if (shown && !expected().contains(shown->objectName())) {
                fail(*shown);
                return;
            }
        }
    }

    // Closes the widget before the failure is recorded, so that the code that showed it goes
    // on and the test ends by itself.
    static void fail(QWidget& widget) {
        const QByteArray message = describe(widget).toUtf8();
        if (auto* dialog = qobject_cast<QDialog*>(&widget))
            dialog->reject();
        else
            widget.close();
        if (!QTest::currentTestFunction())
            qFatal("%s, outside any test function", message.constData());
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }

    QTimer look_;
};

// While it lives, a dialog or popup with this object name is the test's to answer.
class ExpectDialog {
public:
    explicit ExpectDialog(QString name) : name_(std::move(name)) { DialogGuard::expect(name_); }
    ExpectDialog(const ExpectDialog&) = delete;
    ExpectDialog& operator=(const ExpectDialog&) = delete;
    ~ExpectDialog() { DialogGuard::unexpect(name_); }

private:
    QString name_;
};

// A dialog or popup that the test answers when it shows up, while the action that shows it
// waits for it. It is expected for as long as the answer lives.
struct Answer {
    explicit Answer(const QString& name) : expected(name) {}
    bool seen = false;
    ExpectDialog expected;
    QTimer poll;
};

// Runs handle once on the next active popup or modal widget of type T named name.
template <class T>
std::shared_ptr<Answer> answerNext(const QString& name, std::function<void(T&)> handle) {
    auto answer = std::make_shared<Answer>(name);
    Answer* watching = answer.get();
    QObject::connect(&watching->poll, &QTimer::timeout, [watching, name, handle] {
        QWidget* active = QApplication::activePopupWidget();
        if (!active)
            active = QApplication::activeModalWidget();
        auto* widget = qobject_cast<T*>(active);
        if (!widget || widget->objectName() != name)
            return;
        watching->poll.stop();
        watching->seen = true;
        handle(*widget);
    });
    watching->poll.start(10);
    return answer;
}

// What a message box showed before the test answered it.
struct MessageBoxSeen {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::shared_ptr<Answer> answer;
};

// Answers the next message box named name with OK and records it. Call before the action that
// shows it; the action returns once the box is answered.
inline std::shared_ptr<MessageBoxSeen> answerNextMessageBox(const QString& name) {
    auto seen = std::make_shared<MessageBoxSeen>();
    seen->answer = answerNext<QMessageBox>(name, [seen = seen.get()](QMessageBox& box) {
        seen->shown = true;
        seen->title = box.windowTitle();
        seen->text = box.text();
        seen->icon = box.icon();
        box.accept();
    });
    return seen;
}

} // namespace kelvora::test

// QTEST_MAIN with the guard in place for every test function of the binary.
#define KELVORA_TEST_MAIN(TestObject)                                                              \
    QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP() kelvora::test::DialogGuard dialogGuard;)
