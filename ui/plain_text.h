#pragma once

// Texts from outside (a receiver, a station, a file and its name) are data: they are shown as
// the characters they are, never read as markup or as a menu's shortcut marks.

#include <QString>

namespace kelvora {

// A tooltip that shows text literally. Qt shows a tooltip as rich text when it looks like it (a
// tag near its start); such a text is escaped into a paragraph, any other stays as it is.
[[nodiscard]] QString PlainToolTip(const QString& text);

// A menu or action text that shows text literally: an "&" would mark the next letter as the
// entry's shortcut and vanish.
[[nodiscard]] QString PlainMenuText(QString text);

} // namespace kelvora
