#include "message_details.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvora {

MessageDetails::MessageDetails(QWidget* parent, int place, const TmcMessage& message,
                               const TmcWording& wording)
    : QDialog(parent) {
    setObjectName(QStringLiteral("MessageDetails"));
    // A dialog is a window of its own and would take the application's font: it reads as part
    // of the window that opened it.
    setAttribute(Qt::WA_WindowPropagation);
    setWindowTitle(QStringLiteral("TMC Message %1").arg(place));
    const MessageWords words = DescribeMessage(message, wording);

    auto* sentence = new QLabel(QString::fromStdString(words.sentence), this);
    sentence->setObjectName(QStringLiteral("Sentence"));
    sentence->setTextFormat(Qt::PlainText);
    sentence->setWordWrap(true);
    sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const QList<QStringList> rows = {
        {"Location", QString::number(message.Location), QString::fromStdString(words.location)},
        {"Direction", message.Direction == 0 ? "+" : "-", QString::fromStdString(words.direction)},
        {"Extent", QString::number(message.Extent), QString::fromStdString(words.extent)},
        {"Event 1", QString::number(message.Event), QString::fromStdString(words.event)},
        {"Event 2", QString::number(message.Event2), QString::fromStdString(words.event2)},
        {"Length", QString::number(message.Length), QString::fromStdString(words.length)},
    };
    auto* fields = new QTableWidget(int(rows.size()), 3, this);
    fields->setObjectName(QStringLiteral("Fields"));
    fields->setHorizontalHeaderLabels({"Field", "Number", "Words"});
    fields->verticalHeader()->hide();
    fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fields->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < rows.size(); ++row) {
        for (int col = 0; col < 3; ++col) {
            fields->setItem(row, col, new QTableWidgetItem(rows[row][col]));
        }
    }
    fields->resizeColumnsToContents();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sentence);
    layout->addWidget(fields);
    layout->addWidget(buttons);
    resize(520, 300);
}

} // namespace kelvora
