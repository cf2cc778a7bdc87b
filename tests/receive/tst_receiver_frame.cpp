/*
 * Checks how a receiver frame is logged, cut into its fields and turned into a traffic message.
 * Each test runs once per row of its _data function: the row's hex text becomes bytes through
 * Frame, BytesOf lends them to the function under test, and the result is compared with the row's
 * expected values. The frames begin and end with 3F; between them come two PI bytes and then
 * blocks B, C and D, high byte first. The decoding test also passes in a fresh message table and
 * looks at what was entered there.
 */
#include "receive/receiver_frame.h"

#include <QByteArray>
#include <QTest>

#include <cstdint>
#include <span>

using kelvora::DecodeReceiverFrame;
using kelvora::FrameReadout;
using kelvora::KelvoraDataFunctions;
using kelvora::ReadReceiverFrame;
using kelvora::ReceiverFrameLogLine;

namespace {

// A frame written as hexadecimal byte pairs; blanks between them are skipped.
QByteArray Frame(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The span borrows the array's memory, so the array must outlive it and stay unchanged meanwhile.
// The tests pass a named local, which lives until the end of the test function.
std::span<const std::uint8_t> BytesOf(const QByteArray& frame) {
    return {reinterpret_cast<const std::uint8_t*>(frame.constData()),
            static_cast<std::size_t>(frame.size())};
}

} // namespace

class TestReceiverFrame : public QObject {
    Q_OBJECT

private slots:
    void logsWholeFrame_data();
    void logsWholeFrame();
    void readsFrame_data();
    void readsFrame();
    void decodesOnlyGroup8A_data();
    void decodesOnlyGroup8A();
};

void TestReceiverFrame::logsWholeFrame_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("line");

    // The expected line has two blanks after the colon and one after each byte, the last included.
    // The comparison is exact, so a trimmed end would fail.
    QTest::newRow("ten bytes") << Frame("3F D3 91 80 08 48 65 30 39 3F")
                               << QByteArray("Rx 10/10:  3F D3 91 80 08 48 65 30 39 3F ");
    QTest::newRow("answer longer than ten bytes")
        << Frame("3F 0A 05 80 08 48 65 30 39 00 FF 3F")
        << QByteArray("Rx 12/12:  3F 0A 05 80 08 48 65 30 39 00 FF 3F ");
}

void TestReceiverFrame::logsWholeFrame() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, line);

    QCOMPARE(QByteArray::fromStdString(ReceiverFrameLogLine(BytesOf(frame))), line);
}

void TestReceiverFrame::readsFrame_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("piText");
    QTest::addColumn<QByteArray>("station");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("d");
    QTest::addColumn<bool>("group8A");

    QTest::newRow("EINSLIVE") << Frame("3F D3 91 80 08 48 65 30 39 3F") << QByteArray("D3 91")
                              << QByteArray("EINSLIVE") << 0x8008 << 0x4865 << 0x3039 << true;
    QTest::newRow("WDR2") << Frame("3F D3 92 20 01 02 03 04 05 3F") << QByteArray("D3 92")
                          << QByteArray("WDR2") << 0x2001 << 0x0203 << 0x0405 << false;
    // B = 87FF has every bit below the top five set and still counts as group 8A, so those lower
    // bits must not influence the flag.
    QTest::newRow("WDR5") << Frame("3F D3 95 87 FF FE DC BA 98 3F") << QByteArray("D3 95")
                          << QByteArray("WDR5") << 0x87FF << 0xFEDC << 0xBA98 << true;
    QTest::newRow("D3 93 unknown") << Frame("3F D3 93 88 08 48 65 30 39 3F") << QByteArray("D3 93")
                                   << QByteArray("unknown") << 0x8808 << 0x4865 << 0x3039 << false;
    QTest::newRow("PI digits upper case, leading zero")
        << Frame("3F 0a 05 7F FF 00 00 00 00 3F") << QByteArray("0A 05") << QByteArray("unknown")
        << 0x7FFF << 0x0000 << 0x0000 << false;
    // Blocks are taken from fixed positions after the PI bytes: 80 10, 11 22 and 33 44. The extra
    // bytes 55 66 before the closing 3F must not shift them.
    QTest::newRow("frame longer than ten bytes")
        << Frame("3F D3 95 80 10 11 22 33 44 55 66 3F") << QByteArray("D3 95") << QByteArray("WDR5")
        << 0x8010 << 0x1122 << 0x3344 << true;
}

void TestReceiverFrame::readsFrame() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, piText);
    QFETCH(QByteArray, station);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, d);
    QFETCH(bool, group8A);

    const FrameReadout readout = ReadReceiverFrame(BytesOf(frame));

    QCOMPARE(QByteArray::fromStdString(readout.PiText), piText);
    // Built from pointer and length, so the name needs no zero byte behind it.
    QCOMPARE(
        QByteArray(readout.StationName.data(), static_cast<qsizetype>(readout.StationName.size())),
        station);
    QCOMPARE(int{readout.B}, b);
    QCOMPARE(int{readout.C}, c);
    QCOMPARE(int{readout.D}, d);
    QCOMPARE(readout.IsGroup8A, group8A);
}

void TestReceiverFrame::decodesOnlyGroup8A_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("count");

    // Block B xx08: a single-group TMC message; C 4865 and D 3039 give extent 1, direction 1,
    // event 101 at location 12345.
    QTest::newRow("byte 3 = 80, group 8A") << Frame("3F D3 91 80 08 48 65 30 39 3F") << 1;
    // The top five bits of B select the group: 80 and 87 both begin 10000 (8A), 88 begins 10001
    // (8B), and 7F begins 01111 (7B). In C = 4865, bit 14 is the direction 1, bits 13 to 11 are
    // 001 for extent 1, and the low eleven bits are 065 hex, which is 101. D = 3039 hex is 12345.
    QTest::newRow("byte 3 = 87, group 8A") << Frame("3F D3 91 87 08 48 65 30 39 3F") << 1;
    QTest::newRow("byte 3 = 88, group 8B") << Frame("3F D3 91 88 08 48 65 30 39 3F") << 0;
    QTest::newRow("byte 3 = 7F, group 7B") << Frame("3F D3 91 7F 08 48 65 30 39 3F") << 0;
}

void TestReceiverFrame::decodesOnlyGroup8A() {
    QFETCH(QByteArray, frame);
    QFETCH(int, count);

    KelvoraDataFunctions table;
    const FrameReadout readout = DecodeReceiverFrame(BytesOf(frame), table);

    QCOMPARE(readout.PiText, std::string("D3 91"));
    QCOMPARE(table.GetCount(), count);
    // Entries are numbered from 1. Message(1) is read only when a message was expected, and a
    // wrong count has already ended the function at the comparison above.
    if (count == 1) {
        QCOMPARE(table.FindLocation(12345), 1);
        QCOMPARE(int{table.Message(1).Extent}, 1);
        QCOMPARE(int{table.Message(1).Direction}, 1);
        QCOMPARE(int{table.Message(1).Event}, 101);
    }
}

QTEST_APPLESS_MAIN(TestReceiverFrame)
#include "tst_receiver_frame.moc"
