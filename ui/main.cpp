#include "data_window.h"
#include "error_display.h"
#include "main_window.h"

#include <QApplication>
#include <QScreen>

namespace {

void centreOnScreen(QWidget& window) {
    QRect area = window.screen()->availableGeometry();
    QRect frame = window.frameGeometry();
    frame.moveCenter(area.center());
    window.move(frame.topLeft());
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kelvora::kApplicationTitle);
    try {
        kelvora::TForm1 form1;
        auto* form2 = new kelvora::TForm2(form1);
        form1.SetDataWindow(form2);
        centreOnScreen(form1);
        form1.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        kelvora::ShowApplicationError(nullptr, QString::fromUtf8(error.what()));
    } catch (...) {
        kelvora::ShowApplicationError(nullptr, QString());
    }
    return 0;
}
