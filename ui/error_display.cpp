#include "error_display.h"

#include <QMessageBox>

namespace kelvora {

QString ErrorDisplayText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ShowApplicationError(QWidget* owner, const QString& message) {
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, ErrorDisplayText(message),
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("ErrorDisplay"));
    // Errors name files and ports, and quote what was read.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace kelvora
