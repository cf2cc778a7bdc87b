/*
 * Checks how a mixed byte stream is cut into text lines and receiver frames, first byte by byte
 * and then in batches. Split drives RouteByte and LineComplete directly and records each outcome
 * as a Unit; SplitInReads sends the same kind of input through SplitIntoBatch and UnitBatch and
 * records the units loaded back. Line and frame bytes gather in separate buffers, so a frame may
 * interrupt a line without harming it. Whoever takes a unit sets that buffer's length back to zero
 * before the next byte is fed. Partial units stay in the buffers between reads.
 */
#include "receive/stream_splitter.h"
#include "receive/unit_batch.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

using kelvora::kBetweenFrames;
using kelvora::kInsideFrame;
using kelvora::ReceiveBuffers;
using kelvora::RouteResult;
using kelvora::UnitBatch;
using kelvora::UnitKind;

namespace {

// Filler for buffer bytes the splitter has not written, so that a missing zero byte shows.
constexpr std::uint8_t kUnwritten = 0xEE;

// One event of the split: a line "L:bytes", a frame "F:bytes", a dropped line "-L" or a
// dropped frame "-F"; the bytes of a dropped line's tail leave no event. The inputs write the frame
// delimiter 0x3F as '?'.
struct Unit {
    QByteArray Text;
    // The default of true lets dropped units, which are built from their text alone, pass the
    // check for a zero byte.
    bool ZeroBehind = true; // a zero byte followed the handed-on unit in its buffer
};

template <std::size_t N>
QByteArray Held(const std::array<std::uint8_t, N>& buffer, std::int32_t length) {
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), length);
}

// The index is the unit's length, so a unit of 4095 bytes is checked at index 4095: the buffer has
// to be at least one byte larger than the longest unit.
template <std::size_t N>
bool ZeroAt(const std::array<std::uint8_t, N>& buffer, std::int32_t index) {
    return buffer[static_cast<std::size_t>(index)] == 0;
}

void DirtyBuffers(ReceiveBuffers& buffers) {
    buffers.NmeaBuffer.fill(kUnwritten);
    buffers.FrameBuffer.fill(kUnwritten);
}

Unit HandOnFrame(ReceiveBuffers& buffers) {
    Unit unit{"F:" + Held(buffers.FrameBuffer, buffers.FrameLength),
              ZeroAt(buffers.FrameBuffer, buffers.FrameLength)};
    // The length is cleared after the bytes and the zero check have been captured in the unit.
    // Clearing it first would record an empty frame.
    buffers.FrameLength = 0;
    return unit;
}

Unit HandOnLine(ReceiveBuffers& buffers) {
    Unit unit{"L:" + Held(buffers.NmeaBuffer, buffers.NmeaLength),
              ZeroAt(buffers.NmeaBuffer, buffers.NmeaLength)};
    buffers.NmeaLength = 0;
    return unit;
}

// Feeds the bytes as the reader does: route each byte, hand a closed frame on, then make the
// line-end test.
std::vector<Unit> Split(ReceiveBuffers& buffers, const QByteArray& input) {
    std::vector<Unit> units;
    for (const char c : input) {
        switch (RouteByte(buffers, static_cast<std::uint8_t>(c))) {
        case RouteResult::Stored:
        case RouteResult::TailSkipped:
            break;
        case RouteResult::FrameComplete:
            units.push_back(HandOnFrame(buffers));
            break;
        case RouteResult::LineDropped:
            units.push_back({"-L"});
            break;
        case RouteResult::FrameDropped:
            units.push_back({"-F"});
            break;
        }
        // Tested after every byte, whatever the routing result was. A finished line is emptied at
        // once, so the bytes that follow cannot report it a second time.
        if (LineComplete(buffers)) {
            units.push_back(HandOnLine(buffers));
        }
    }
    return units;
}

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// Feeds the input as the reader does, in reads of at most `readSize` bytes: each read through
// SplitIntoBatch, each batch then loaded unit by unit into the handlers' buffers. Counts the
// hand-overs.
QByteArrayList SplitInReads(const QByteArray& input, qsizetype readSize, int& handOvers) {
    // Both objects are static and so outlive the call. The splitter is therefore reset below, or a
    // partial unit left by one row would leak into the next; the batch is cleared before each
    // filling.
    static ReceiveBuffers splitter;
    static UnitBatch batch;
    ReceiveBuffers handed;
    DirtyBuffers(handed);
    kelvora::ResetBuffers(splitter);
    QByteArrayList units;
    handOvers = 0;
    for (qsizetype start = 0; start < input.size(); start += readSize) {
        // The copy has a name because the span below points into it and is used until the whole
        // read has been consumed. At the end of the input, mid returns just the bytes that are
        // left.
        const QByteArray read = input.mid(start, readSize);
        std::span<const std::uint8_t> received = BytesOf(read);
        while (!received.empty()) {
            batch.Clear();
            // One call may stop before the end of the read when the batch is full; it returns how
            // many bytes it took. The loop goes on with the rest, and a result of zero ends the
            // test helper instead of looping forever.
            const std::size_t used = kelvora::SplitIntoBatch(splitter, received, batch);
            if (used == 0)
                return {"no progress"};
            received = received.subspan(used);
            // A read that completes no unit leaves the batch empty and counts as no hand-over.
            handOvers += batch.Empty() ? 0 : 1;
            for (std::int32_t i = 0; i < batch.Count(); ++i) {
                // LoadUnit fills the buffer that matches the returned kind. The HandOn function
                // then copies the unit out and clears the length, just as in the byte-by-byte
                // path, so both paths give comparable texts.
                const Unit unit = batch.LoadUnit(i, handed) == UnitKind::ReceiverFrame
                                      ? HandOnFrame(handed)
                                      : HandOnLine(handed);
                units.append(unit.ZeroBehind ? unit.Text : "no zero behind " + unit.Text);
            }
        }
    }
    return units;
}

QByteArray Filler(int length) {
    return QByteArray(length, 'x');
}

} // namespace

class TestStreamSplitter : public QObject {
    Q_OBJECT

private slots:
    void splitsStream_data();
    void splitsStream();
    void resetDropsPartialUnits();
    void readsInBatchesGiveTheSameUnits_data();
    void readsInBatchesGiveTheSameUnits();
    void fullBatchIsHandedOverBeforeTheReadEnds_data();
    void fullBatchIsHandedOverBeforeTheReadEnds();
};

void TestStreamSplitter::splitsStream_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("units");
    QTest::addColumn<int>("lineLeft");
    QTest::addColumn<int>("frameLeft");
    QTest::addColumn<int>("inFrame");

    const QByteArray psrf = "$PSRF103,05,00,01,01*20\r\n";
    QTest::newRow("sentence byte by byte") << psrf << QByteArrayList{"L:" + psrf} << 0 << 0 << 0;
    QTest::newRow("two lines") << QByteArray("$A\r\n$B\r\n")
                               << QByteArrayList{"L:$A\r\n", "L:$B\r\n"} << 0 << 0 << 0;
    // The last three columns are the state after the input: bytes left in the line buffer, bytes
    // left in the frame buffer, and the inside-a-frame flag. A CR without its LF stays as one
    // waiting byte.
    QTest::newRow("lone CR") << QByteArray("\r") << QByteArrayList{} << 1 << 0 << 0;
    QTest::newRow("lone LF") << QByteArray("\n") << QByteArrayList{} << 1 << 0 << 0;
    QTest::newRow("bare LF inside a line")
        << QByteArray("$A\nB\r\n") << QByteArrayList{"L:$A\nB\r\n"} << 0 << 0 << 0;
    QTest::newRow("LF CR") << QByteArray("\n\r") << QByteArrayList{} << 2 << 0 << 0;
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArrayList{"L:\r\r\n"} << 0 << 0 << 0;
    QTest::newRow("CR LF alone") << QByteArray("\r\n") << QByteArrayList{"L:\r\n"} << 0 << 0 << 0;
    // The frame arrives between CR and LF, yet the two still meet in the line buffer, since the
    // frame's bytes go elsewhere. The frame is handed on first because it closes first.
    QTest::newRow("frame between CR and LF of a line")
        << QByteArray("$GPGGA,1\r?ABCDEFGH?\n") << QByteArrayList{"F:?ABCDEFGH?", "L:$GPGGA,1\r\n"}
        << 0 << 0 << 0;
    QTest::newRow("frame of ten bytes")
        << QByteArray("?12345678?") << QByteArrayList{"F:?12345678?"} << 0 << 0 << 0;
    // A 0x3F closes a frame from index 9 on. Here the one at index 4 is stored as data and the one
    // at index 9 closes; in the next row index 8 is still data.
    QTest::newRow("0x3F at index 4 is data")
        << QByteArray("?123?4567?") << QByteArrayList{"F:?123?4567?"} << 0 << 0 << 0;
    QTest::newRow("0x3F at index 8 is data")
        << QByteArray("?1234567??") << QByteArrayList{"F:?1234567??"} << 0 << 0 << 0;
    // Index 9 holds the character 9, so the frame stays open and closes at the 0x3F at index 12,
    // giving 13 bytes.
    QTest::newRow("frame longer than ten bytes")
        << QByteArray("?123456789AB?") << QByteArrayList{"F:?123456789AB?"} << 0 << 0 << 0;
    QTest::newRow("two delimiters begin a frame")
        << QByteArray("??") << QByteArrayList{} << 0 << 2 << 1;
    QTest::newRow("open frame holds CR LF")
        << QByteArray("?1234\r\n") << QByteArrayList{} << 0 << 7 << 1;
    QTest::newRow("0x3F in a line opens a frame that takes CR LF")
        << QByteArray("$GP?AB\r\nCDEF?GGA\r\n") << QByteArrayList{"F:?AB\r\nCDEF?", "L:$GPGGA\r\n"}
        << 0 << 0 << 0;

    // 4093 filler bytes plus CR LF make 4095, the longest line that is handed on. In the next row
    // the CR is itself byte 4095 and the line is not yet complete, so it is dropped and the LF
    // ends its tail.
    const QByteArray fullLine = Filler(4093) + "\r\n";
    QTest::newRow("line of 4095 bytes")
        << fullLine << QByteArrayList{"L:" + fullLine} << 0 << 0 << 0;
    QTest::newRow("CR at byte 4095 is dropped with its line and its LF")
        << Filler(4094) + "\r\n$GPGGA\r\n"
        << QByteArrayList{"-L", "L:$GPGGA\r\n"} << 0 << 0 << 0;
    // The sentence follows the overlong line with no LF between them, so it belongs to the tail
    // and is lost with it.
    QTest::newRow("tail of a dropped line is dropped up to its LF")
        << Filler(10000) + "$GPGGA\r\n"
        << QByteArrayList{"-L"} << 0 << 0 << 0;
    QTest::newRow("line after the tail of a dropped line is whole")
        << Filler(10000) + "\r\n$GPGGA\r\n"
        << QByteArrayList{"-L", "L:$GPGGA\r\n"} << 0 << 0 << 0;
    QTest::newRow("tail ends at a lone LF") << Filler(4095) + "ab\ncd\r\n"
                                            << QByteArrayList{"-L", "L:cd\r\n"} << 0 << 0 << 0;
    // This LF is the very byte that reaches the limit. It must count as the end of the tail at
    // once, otherwise the sentence behind it would be skipped up to the next LF.
    QTest::newRow("LF at byte 4095 ends the dropped line")
        << Filler(4094) + "\n$GPGGA\r\n"
        << QByteArrayList{"-L", "L:$GPGGA\r\n"} << 0 << 0 << 0;
    QTest::newRow("frame in the tail is handed on, its LF ends no tail")
        << Filler(4095) + "ab?1\n345678?cd\r\n$B\r\n"
        << QByteArrayList{"-L", "F:?1\n345678?", "L:$B\r\n"} << 0 << 0 << 0;
    const QByteArray fullFrame = "?" + Filler(4093) + "?";
    QTest::newRow("frame of 4095 bytes")
        << fullFrame << QByteArrayList{"F:" + fullFrame} << 0 << 0 << 0;
    // A dropped frame's tail goes up to its own closing 0x3F, or up to a CR LF when that byte
    // was lost: neither passes for a line or opens a frame.
    QTest::newRow("frame dropped at 4095 bytes, tail and closing byte dropped, next frame whole")
        << "?" + Filler(4094) + "xy?" + "?12345678?" << QByteArrayList{"-F", "F:?12345678?"} << 0
        << 0 << 0;
    // The drop happens at byte 4095 of 5002. The remaining bytes are skipped up to the closing
    // 0x3F, which must not be taken as the start of a new frame, or the sentences behind it would
    // be swallowed.
    QTest::newRow("5,002-byte frame, then sentences, a frame and a sentence")
        << "?" + Filler(5000) + "?$GPGGA\r\n$GPRMC\r\n?12345678?$GPVTG\r\n"
        << QByteArrayList{"-F", "L:$GPGGA\r\n", "L:$GPRMC\r\n", "F:?12345678?", "L:$GPVTG\r\n"} << 0
        << 0 << 0;
    QTest::newRow("frame that never closes, then CR LF, a sentence and a frame")
        << "?" + Filler(5000) + "\r\n$GPGGA\r\n?12345678?"
        << QByteArrayList{"-F", "L:$GPGGA\r\n", "F:?12345678?"} << 0 << 0 << 0;
    QTest::newRow("CR and LF apart in the tail end nothing")
        << "?" + Filler(4094) + "a\rb\nc\r\n$B\r\n"
        << QByteArrayList{"-F", "L:$B\r\n"} << 0 << 0 << 0;
    // The fragment $GP waits in the line buffer while the overlong frame is dropped. The closing
    // 0x3F ends the tail, and GGA CR LF then completes the line.
    QTest::newRow("frame closed past the limit leaves the line it broke into intact")
        << "$GP?" + Filler(4094) + "x?GGA\r\n"
        << QByteArrayList{"-F", "L:$GPGGA\r\n"} << 0 << 0 << 0;
    // Here no 0x3F closes the frame, so the tail ends at CR LF. The waiting $GP must go too,
    // otherwise it would be glued to the front of $GPRMC.
    QTest::newRow("line a lost frame broke into goes with its tail")
        << "$GP?" + Filler(4094) + "GGA\r\n$GPRMC\r\n"
        << QByteArrayList{"-F", "L:$GPRMC\r\n"} << 0 << 0 << 0;
}

void TestStreamSplitter::splitsStream() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, units);
    QFETCH(int, lineLeft);
    QFETCH(int, frameLeft);
    QFETCH(int, inFrame);

    ReceiveBuffers buffers;
    DirtyBuffers(buffers);
    const std::vector<Unit> got = Split(buffers, input);

    // Units are compared before their number, up to the shorter list, so that a failure names the
    // first unit that differs and not just a wrong count.
    for (std::size_t i = 0; i < got.size() && i < static_cast<std::size_t>(units.size()); ++i) {
        QCOMPARE(got[i].Text, units[static_cast<qsizetype>(i)]);
        QVERIFY2(got[i].ZeroBehind, "no zero byte behind the unit");
    }
    QCOMPARE(got.size(), static_cast<std::size_t>(units.size()));
    QCOMPARE(buffers.NmeaLength, lineLeft);
    QCOMPARE(buffers.FrameLength, frameLeft);
    QCOMPARE(buffers.InFrame, static_cast<std::uint8_t>(inFrame));
}

void TestStreamSplitter::resetDropsPartialUnits() {
    ReceiveBuffers buffers;
    DirtyBuffers(buffers);
    // Leaves four bytes in the line buffer and five in an open frame. Without the reset, the
    // sentence fed later would run into that frame.
    QCOMPARE(Split(buffers, "$GPG?1234").size(), std::size_t{0});
    QCOMPARE(buffers.InFrame, kInsideFrame);

    ResetBuffers(buffers);
    QCOMPARE(buffers.NmeaLength, 0);
    QCOMPARE(buffers.FrameLength, 0);
    QCOMPARE(buffers.InFrame, kBetweenFrames);

    const std::vector<Unit> got = Split(buffers, "$GPGGA\r\n");
    QCOMPARE(got.size(), std::size_t{1});
    QCOMPARE(got[0].Text, QByteArray("L:$GPGGA\r\n"));
}

void TestStreamSplitter::readsInBatchesGiveTheSameUnits_data() {
    QTest::addColumn<int>("readSize");
    QTest::newRow("one byte a read") << 1;
    QTest::newRow("seven bytes a read") << 7;
    QTest::newRow("whole input buffer") << kelvora::kReceiveBufferSize;
}

// Reads of any size cut the stream exactly as single bytes do, the partial units carried from
// one read to the next, and each read costs at most one hand-over.
void TestStreamSplitter::readsInBatchesGiveTheSameUnits() {
    QFETCH(int, readSize);
    // Yields eight units: line, frame, line, a bare CR LF, frame, then after a dropped line
    // another frame, the line it interrupted, and a frame of 4095 bytes. The final ?1234 stays
    // open and gives nothing.
    const QByteArray input = "$GPGGA,1*00\r\n$GP?AB\r\nCDEF?GGA\r\n\r\n?12345678?" + Filler(4094) +
                             "\r\n$GPRMC\r?123?4567?\n" + "?" + Filler(4093) + "??1234";
    ReceiveBuffers single;
    DirtyBuffers(single);
    QByteArrayList expected;
    for (const Unit& unit : Split(single, input)) {
        // SplitInReads reports no drops, so the drop events are left out of the expected list.
        if (!unit.Text.startsWith('-'))
            expected.append(unit.Text);
    }
    QCOMPARE(expected.size(), 8);

    int handOvers = 0;
    QCOMPARE(SplitInReads(input, readSize, handOvers), expected);
    // The number of reads, rounded up: 8257 input bytes in reads of 7 give (8257 + 6) / 7 = 1180.
    QVERIFY(handOvers <= (input.size() + readSize - 1) / readSize);
}

void TestStreamSplitter::fullBatchIsHandedOverBeforeTheReadEnds_data() {
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("count");
    // The first row fills the batch with many two-byte units, 6000 bytes in all; the second with
    // few long ones, 9 times 4095 bytes.
    QTest::newRow("more CR LF lines than a batch holds") << QByteArray("\r\n") << 3000;
    QTest::newRow("more long frames than a batch holds") << "?" + Filler(4093) + "?" << 9;
}

// A read larger than the input buffer (only possible from a caller that is not the reader)
// still fits: the batch stops at its capacity and the rest follows in further batches.
void TestStreamSplitter::fullBatchIsHandedOverBeforeTheReadEnds() {
    QFETCH(QByteArray, unit);
    QFETCH(int, count);
    const QByteArray input = unit.repeated(count);
    int handOvers = 0;
    const QByteArrayList units = SplitInReads(input, input.size(), handOvers);
    QCOMPARE(units.size(), count);
    // Cutting two characters removes the L: or F: tag. A text that begins with the note about a
    // missing zero byte would not match after the cut, so that check holds here as well.
    QVERIFY(std::all_of(units.begin(), units.end(),
                        [&](const QByteArray& got) { return got.mid(2) == unit; }));
    QVERIFY2(handOvers >= 2, qPrintable(QString::number(handOvers)));
}

// Creates no application object, which these tests do without. The .moc file is included because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestStreamSplitter)
#include "tst_stream_splitter.moc"
