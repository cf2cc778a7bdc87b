#pragma once

#include <QDialog>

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

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillMessageRows();
    void setCell(int col, int row, const std::string& text);

    TForm1& mainWindow_;
    QPushButton* Button1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    bool shownBefore_ = false;
};

} // namespace kelvora
