#pragma once

#include <QByteArray>

namespace kelvora::test {

// "$" body "*" checksum CR LF: the NMEA 0183 checksum is the XOR of the bytes between "$" and
// "*", as two upper-case hexadecimal digits.
inline QByteArray sentence(const QByteArray& body) {
    char sum = 0;
    for (char c : body)
        sum ^= c;
    return "$" + body + "*" +
           QByteArray::number(static_cast<unsigned char>(sum), 16)
               .toUpper()
               .rightJustified(2, '0') +
           "\r\n";
}

} // namespace kelvora::test
