#include "list_com_ports.h"

#include "port_names.h"

#include <QComboBox>
#include <vector>

namespace kelvora {

namespace {

// Keeps the list sorted as text without regard to case (COM10 before COM2); an entry goes
// after those that compare equal, so duplicates keep their order.
void addSorted(QComboBox& comboBox, const QString& name) {
    int at = 0;
    while (at < comboBox.count() &&
           QString::compare(comboBox.itemText(at), name, Qt::CaseInsensitive) <= 0)
        ++at;
    comboBox.insertItem(at, name);
}

} // namespace

void ListComPorts(QComboBox& comboBox, const DeviceListing& listing) {
    std::vector<char> block(kDeviceListingSize);
    std::uint32_t n = listing(block.data(), kDeviceListingSize);
    if (n > kDeviceListingSize)
        n = 0;
    comboBox.clear();
    std::uint32_t i = 0;
    while (i < n) {
        std::uint32_t start = i;
        while (i < n && block[i] != '\0')
            ++i;
        QByteArray name(block.data() + start, static_cast<qsizetype>(i - start));
        if (IsListedPortName(
                std::string_view(name.constData(), static_cast<std::size_t>(name.size()))))
            addSorted(comboBox, QString::fromLatin1(name));
        ++i;
    }
    comboBox.setCurrentIndex(comboBox.findText(QStringLiteral("COM1"), Qt::MatchFixedString));
}

void ListComPorts(QComboBox& comboBox) {
    ListComPorts(comboBox, QueryDosDevice);
}

} // namespace kelvora
