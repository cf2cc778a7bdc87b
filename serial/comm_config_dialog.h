#pragma once

#include "serial_os.h"

#include <QDialog>
#include <string>

class QComboBox;

namespace kelvora {

// The port-settings dialog: edits the line settings of a port configuration and hands the
// edited copy back when confirmed. The caller decides what to apply.
class CommConfigDialog : public QDialog {
    Q_OBJECT
public:
    CommConfigDialog(const std::string& portName, const CommConfig& config, QWidget* owner);

    // The configuration as edited in the dialog.
    [[nodiscard]] CommConfig Config() const;

private:
    void showSettings(const LineSettings& settings);

    CommConfig original_;
    QComboBox* baudRate_ = nullptr;
    QComboBox* dataBits_ = nullptr;
    QComboBox* parity_ = nullptr;
    QComboBox* stopBits_ = nullptr;
    QComboBox* flowControl_ = nullptr;
};

} // namespace kelvora
