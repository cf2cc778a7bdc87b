#pragma once

#include <QString>
#include <exception>

class QWidget;

namespace kelvora {

// The application's title, which captions its message boxes.
inline const QString kApplicationTitle = QStringLiteral("Kelvora");

// The application's error display: a message box with the error's text, a full stop
// appended when the text is not empty and its last character sorts after "." in the
// character code, the application's title as caption, an error icon and an OK button.
void ShowApplicationError(QWidget* owner, const QString& message);
QString ErrorDisplayText(const QString& message);

// Runs an event handler. Qt lets no exception cross a slot, so an error raised inside the
// handler ends it here and is shown by the error display; the program goes on.
template <class Handler> void RunHandler(QWidget* owner, Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowApplicationError(owner, QString::fromUtf8(error.what()));
    } catch (...) {
        ShowApplicationError(owner, QString());
    }
}

} // namespace kelvora
