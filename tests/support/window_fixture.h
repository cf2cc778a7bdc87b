#pragma once

// The real main window and data window, with a pseudo-terminal mapped as COM1.

#include "data_window.h"
#include "dialog_guard.h"
#include "event_wait.h"
#include "log_pane.h"
#include "main_window.h"
#include "pseudo_terminal.h"
#include "wait_watchdog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <string>

namespace kelvora::test {

class WindowFixture {
public:
    // Maps the fixture's pseudo-terminal as comName, or leaves KELVORA_PORTS as it is.
    static constexpr const char* kPortsAsSet = "";

    explicit WindowFixture(const std::string& comName = "COM1") {
        if (!comName.empty())
            pty.mapAs(comName);
        form1 = std::make_unique<TForm1>();
        form2 = new TForm2(*form1);
        form1->SetDataWindow(form2);
        form1->show();
    }
    ~WindowFixture() {
        if (form1->IsPortOpen() && form1->GetTmcData())
            guardedWait("Close at the end of the test", [this] { form1->OpenCloseButtonClick(); });
    }

    template <class T = QWidget> T* control(const char* name) const {
        T* found = form1->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QString caption(const char* name) const { return control<QLabel>(name)->text(); }
    QStringList pane(const char* name) const { return control<LogPane>(name)->Lines(); }
    void click(const char* button) const {
        // "Open" and "Close" return at once; "Close" waits for the reader to end.
        if (qstrcmp(button, "OpenCloseButton") == 0) {
            guardedWait("a click on OpenCloseButton",
                        [&] { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); });
            return;
        }
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }

    // Opens the port through the window; fails the test if it does not open.
    void open() {
        form1->OpenCloseButtonClick();
        QVERIFY(form1->IsPortOpen());
    }
    // Lets the main thread serve hand-overs until the pane holds count lines after its start.
    // Until the pane holds count lines and the window has painted what arrived (captions too).
    bool waitForLines(const char* paneName, int count, int timeoutMs = 3000) const {
        const auto* cadence = form1->findChild<PaintCadence*>();
        return serveUntil([&] { return pane(paneName).size() >= count && !cadence->Pending(); },
                          timeoutMs);
    }

    PseudoTerminal pty;
    std::unique_ptr<TForm1> form1;
    TForm2* form2 = nullptr;
};

} // namespace kelvora::test
