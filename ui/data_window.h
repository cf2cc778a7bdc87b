#pragma once

#include "event_list.h"
#include "location_table.h"
#include "message_text.h"
#include "tmc_table.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <optional>

class QPushButton;
class QTableWidget;

namespace kelvora {

class TForm1;

// The TMC data window: the message table as a grid of 8 columns and 200 rows, row 0 and
// column 0 being fixed header cells. Row r shows the message in place r of the table.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 200;

    explicit TForm2(TForm1& mainWindow);

    // The text of the grid cell in column col and row row, header cells included.
    [[nodiscard]] QString Cell(int col, int row) const;

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // Closes the grid and shows the decoded TMC messages' window, which the grid, being
    // modal, would keep from taking input.
    void DecodedMessagesClick();

    // The event list and location table that word the messages in the rows' tooltips and in
    // the details window. Each returns what loading reported; on an error the list loaded
    // before stays.
    LoadNotes LoadEventList(const QString& file);
    LoadNotes LoadLocationTable(const QString& directory);
    // Loads the lists given on the command line, else those chosen in an earlier run, and
    // returns what loading reported, one line each.
    QStringList LoadStartupWording(const QString& eventList, const QString& locationTable);
    // The grid's context menu: choose a list, load it and remember it for later runs.
    void LoadEventListClick();
    void LoadLocationTableClick();
    // A double-click on a message row, or Return, Enter or Space on it, shows all its fields
    // in numbers and words.
    void StringGrid1DblClick(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillMessageRows();
    void setCell(int col, int row, const std::string& text);
    void showGridMenu(const QPoint& position);
    void setRowToolTips(int row);
    void updateToolTips();
    void reportLoad(const QString& title, const LoadNotes& notes);
    [[nodiscard]] TmcWording wording() const;

    TForm1& mainWindow_;
    QPushButton* Button1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* DecodedButton = nullptr;
    bool shownBefore_ = false;

    std::optional<EventList> events_;
    std::optional<LocationTable> locations_;
    QString eventListPath_;
    QString locationTablePath_;
    // The messages as the grid shows them, so that tooltips and details match its cells.
    std::array<TmcMessage, kRows> shown_{};
    int shownCount_ = 0;
};

} // namespace kelvora
