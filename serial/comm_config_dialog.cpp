#include "comm_config_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace kelvora {

namespace {

constexpr std::uint32_t kBaudRates[] = {110,   300,   600,   1200,   2400,   4800,   9600,
                                        19200, 38400, 57600, 115200, 230400, 460800, 921600};

enum FlowControl { FlowNone, FlowXonXoff, FlowHardware };

FlowControl flowControlOf(const LineSettings& s) {
    if (s.fOutxCtsFlow || s.fRtsControl == RtsControl::Handshake)
        return FlowHardware;
    if (s.fOutX || s.fInX)
        return FlowXonXoff;
    return FlowNone;
}

void applyFlowControl(LineSettings& s, FlowControl flow) {
    s.fOutX = flow == FlowXonXoff;
    s.fInX = flow == FlowXonXoff;
    s.fOutxCtsFlow = flow == FlowHardware;
    if (flow == FlowHardware)
        s.fRtsControl = RtsControl::Handshake;
    else if (s.fRtsControl == RtsControl::Handshake)
        s.fRtsControl = RtsControl::Enable;
}

QComboBox* makeChoice(QWidget* parent, const char* objectName, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->addItems(items);
    return box;
}

} // namespace

CommConfigDialog::CommConfigDialog(const std::string& portName, const CommConfig& config,
                                   QWidget* owner)
    : QDialog(owner), original_(config) {
    setObjectName(QStringLiteral("CommConfigDialog"));
    setWindowTitle(QString::fromStdString(portName));
    setModal(true);

    QStringList rates;
    for (std::uint32_t rate : kBaudRates)
        rates << QString::number(rate);
    baudRate_ = makeChoice(this, "BaudRate", rates);
    dataBits_ = makeChoice(this, "DataBits", {"5", "6", "7", "8"});
    parity_ = makeChoice(this, "Parity", {"None", "Odd", "Even", "Mark", "Space"});
    stopBits_ = makeChoice(this, "StopBits", {"1", "1.5", "2"});
    flowControl_ = makeChoice(this, "FlowControl", {"None", "Xon / Xoff", "Hardware"});

    auto* form = new QFormLayout;
    form->addRow(tr("Bits per second:"), baudRate_);
    form->addRow(tr("Data bits:"), dataBits_);
    form->addRow(tr("Parity:"), parity_);
    form->addRow(tr("Stop bits:"), stopBits_);
    form->addRow(tr("Flow control:"), flowControl_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    showSettings(config.dcb);
}

void CommConfigDialog::showSettings(const LineSettings& s) {
    QString rate = QString::number(s.BaudRate);
    if (baudRate_->findText(rate) < 0)
        baudRate_->addItem(rate);
    baudRate_->setCurrentText(rate);
    dataBits_->setCurrentText(QString::number(s.ByteSize));
    parity_->setCurrentIndex(static_cast<int>(s.Parity));
    stopBits_->setCurrentIndex(static_cast<int>(s.StopBits));
    flowControl_->setCurrentIndex(flowControlOf(s));
}

CommConfig CommConfigDialog::Config() const {
    CommConfig edited = original_;
    LineSettings& s = edited.dcb;
    s.BaudRate = baudRate_->currentText().toUInt();
    s.ByteSize = static_cast<std::uint8_t>(dataBits_->currentText().toUInt());
    s.Parity = static_cast<Parity>(parity_->currentIndex());
    s.StopBits = static_cast<StopBits>(stopBits_->currentIndex());
    applyFlowControl(s, static_cast<FlowControl>(flowControl_->currentIndex()));
    return edited;
}

} // namespace kelvora
