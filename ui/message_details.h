#pragma once

#include "message_text.h"

#include <QDialog>

namespace kelvora {

// A small window with every field of one TMC message: its number as the grid shows it and
// its words from the event list and location table, under the whole message as a sentence.
class MessageDetails : public QDialog {
    Q_OBJECT
public:
    MessageDetails(QWidget* parent, int place, const TmcMessage& message,
                   const TmcWording& wording);
};

} // namespace kelvora
