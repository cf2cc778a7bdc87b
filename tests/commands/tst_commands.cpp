#include "commands.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <climits>
#include <span>

using namespace kelvora;

namespace {

// Bytes as upper-case hex pairs separated by blanks, so a failing comparison shows every byte.
QByteArray Hex(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
        .toHex(' ')
        .toUpper();
}

std::string_view View(const QByteArray& text) {
    return {text.constData(), std::size_t(text.size())};
}

// Pairs "00" "01" ... for the values 0 .. count-1 (mod 256), so each byte shows its pair's place.
QByteArray CountingPairs(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += QByteArray::number(i % 256, 16).rightJustified(2, '0');
    }
    return text;
}

QByteArray CountingBytesHex(int count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        bytes[std::size_t(i)] = std::uint8_t(i % 256);
    }
    return Hex(bytes);
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void hexPairsToBytes_data();
    void hexPairsToBytes();
    void fiveByteCommand_data();
    void fiveByteCommand();
    void hexCommand_data();
    void hexCommand();
    void completeNmeaSentence_data();
    void completeNmeaSentence();
    void parseInteger_data();
    void parseInteger();
    void strToIntThrowsWithTheText_data();
    void strToIntThrowsWithTheText();
    void strToIntReturnsTheValue();
    void clampFrequency_data();
    void clampFrequency();
    void holdsTunerCommand_data();
    void holdsTunerCommand();
};

void TestCommands::hexPairsToBytes_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("converted");
    // The whole 8-byte buffer afterwards; it starts filled with AA so unwritten bytes show.
    QTest::addColumn<QByteArray>("buffer");

    QTest::newRow("five pairs") << QByteArray("FF56787856") << 5 << 5
                                << QByteArray("FF 56 78 78 56 AA AA AA");
    QTest::newRow("lower case") << QByteArray("ab0fcd") << 3 << 3
                                << QByteArray("AB 0F CD AA AA AA AA AA");
    QTest::newRow("n limits the pairs")
        << QByteArray("11223344") << 2 << 2 << QByteArray("11 22 AA AA AA AA AA AA");
    QTest::newRow("n zero") << QByteArray("1122") << 0 << 0
                            << QByteArray("AA AA AA AA AA AA AA AA");
    QTest::newRow("n negative") << QByteArray("1122") << -1 << 0
                                << QByteArray("AA AA AA AA AA AA AA AA");
    QTest::newRow("empty") << QByteArray() << 5 << 0 << QByteArray("AA AA AA AA AA AA AA AA");
    QTest::newRow("odd last char dropped")
        << QByteArray("12345") << 5 << 2 << QByteArray("12 34 AA AA AA AA AA AA");
    QTest::newRow("text shorter than n")
        << QByteArray("1234") << 8 << 2 << QByteArray("12 34 AA AA AA AA AA AA");
    // Non-digits inside '0'..'f' count as -1: (16a + b) mod 256.
    QTest::newRow("G0 is -1,0") << QByteArray("G0") << 1 << 1
                                << QByteArray("F0 AA AA AA AA AA AA AA");
    QTest::newRow(":1 is -1,1") << QByteArray(":1") << 1 << 1
                                << QByteArray("F1 AA AA AA AA AA AA AA");
    QTest::newRow("@A is -1,10") << QByteArray("@A") << 1 << 1
                                 << QByteArray("FA AA AA AA AA AA AA AA");
    QTest::newRow("0G is 0,-1") << QByteArray("0G") << 1 << 1
                                << QByteArray("FF AA AA AA AA AA AA AA");
    QTest::newRow(":: is -1,-1") << QByteArray("::") << 1 << 1
                                 << QByteArray("EF AA AA AA AA AA AA AA");
    QTest::newRow("conversion goes on after non-digit")
        << QByteArray("12Z534") << 3 << 3 << QByteArray("12 F5 34 AA AA AA AA AA");
    QTest::newRow("f0 is the top of the range")
        << QByteArray("f0") << 1 << 1 << QByteArray("F0 AA AA AA AA AA AA AA");
    QTest::newRow("g stops (0x67)")
        << QByteArray("12g034") << 3 << 1 << QByteArray("12 AA AA AA AA AA AA AA");
    QTest::newRow("slash stops (0x2F)")
        << QByteArray("120/34") << 3 << 1 << QByteArray("12 AA AA AA AA AA AA AA");
    QTest::newRow("blank stops") << QByteArray("12 345") << 3 << 1
                                 << QByteArray("12 AA AA AA AA AA AA AA");
    QTest::newRow("8-bit char stops") << QByteArray("12\xff"
                                                    "034")
                                      << 3 << 1 << QByteArray("12 AA AA AA AA AA AA AA");
    QTest::newRow("stop in first char of first pair")
        << QByteArray("-1") << 1 << 0 << QByteArray("AA AA AA AA AA AA AA AA");
}

void TestCommands::hexPairsToBytes() {
    QFETCH(QByteArray, text);
    QFETCH(int, n);
    QFETCH(int, converted);
    QFETCH(QByteArray, buffer);

    std::array<std::uint8_t, 8> bytes{};
    bytes.fill(0xAA);
    QCOMPARE(HexPairsToBytes(View(text), bytes.data(), n), converted);
    QCOMPARE(Hex(bytes), buffer);
}

void TestCommands::fiveByteCommand_data() {
    QTest::addColumn<QByteArray>("joined");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Send 01 default") << QByteArray("FF56787856") << QByteArray("FF 56 78 78 56");
    QTest::newRow("Send 02 default") << QByteArray("FF46007846") << QByteArray("FF 46 00 78 46");
    QTest::newRow("short first field shifts later digits")
        << QByteArray("F56787856") << QByteArray("F5 67 87 85 00");
    QTest::newRow("all fields empty") << QByteArray() << QByteArray("00 00 00 00 00");
    QTest::newRow("stop leaves zeros") << QByteArray("FF56 x7856") << QByteArray("FF 56 00 00 00");
    QTest::newRow("long text gives five")
        << QByteArray("0102030405060708") << QByteArray("01 02 03 04 05");
}

void TestCommands::fiveByteCommand() {
    QFETCH(QByteArray, joined);
    QFETCH(QByteArray, bytes);

    QCOMPARE(Hex(FiveByteCommand(View(joined))), bytes);
}

void TestCommands::hexCommand_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Send HEX default") << QByteArray("FF53787853") << QByteArray("FF 53 78 78 53");
    QTest::newRow("eleven digits send five")
        << QByteArray("FF537878531") << QByteArray("FF 53 78 78 53");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("single digit") << QByteArray("F") << QByteArray();
    QTest::newRow("count from length, zeros after stop")
        << QByteArray("12zz3456") << QByteArray("12 00 00 00");
    QTest::newRow("200 digits") << CountingPairs(100) << CountingBytesHex(100);
    QTest::newRow("201 digits") << CountingPairs(100) + "7" << CountingBytesHex(100);
    QTest::newRow("300 digits give the first 100 pairs")
        << CountingPairs(150) << CountingBytesHex(100);
}

void TestCommands::hexCommand() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(Hex(HexCommand(View(text))), bytes);
}

void TestCommands::completeNmeaSentence_data() {
    QTest::addColumn<QByteArray>("sentence");
    QTest::addColumn<int>("checksum");
    QTest::addColumn<QByteArray>("completed");

    QTest::newRow("Send NMEA default")
        << QByteArray("$PSRF103,05,00,01,01") << 0x20 << QByteArray("$PSRF103,05,00,01,01*20\r\n");
    QTest::newRow("empty") << QByteArray() << 0x00 << QByteArray("*00\r\n");
    QTest::newRow("first char only") << QByteArray("$") << 0x00 << QByteArray("$*00\r\n");
    QTest::newRow("leading zero kept") << QByteArray("$AB") << 0x03 << QByteArray("$AB*03\r\n");
    QTest::newRow("upper-case digits") << QByteArray("$J") << 0x4A << QByteArray("$J*4A\r\n");
    QTest::newRow("first char skipped whatever it is")
        << QByteArray("AJ") << 0x4A << QByteArray("AJ*4A\r\n");
    QTest::newRow("typed star and checksum count")
        << QByteArray("$A*41") << 0x6E << QByteArray("$A*41*6E\r\n");
    QTest::newRow("8-bit char") << QByteArray("$\xfe") << 0xFE << QByteArray("$\xfe*FE\r\n");
}

void TestCommands::completeNmeaSentence() {
    QFETCH(QByteArray, sentence);
    QFETCH(int, checksum);
    QFETCH(QByteArray, completed);

    QCOMPARE(int(NmeaChecksum(View(sentence))), checksum);
    const std::string actual = CompleteNmeaSentence(View(sentence));
    QCOMPARE(QByteArray::fromStdString(actual), completed);
    QCOMPARE(qsizetype(actual.size()), sentence.size() + 5);
}

void TestCommands::parseInteger_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << QByteArray("980") << true << 980;
    QTest::newRow("zero") << QByteArray("0") << true << 0;
    QTest::newRow("leading blank") << QByteArray(" 980") << true << 980;
    QTest::newRow("leading blanks") << QByteArray("   980") << true << 980;
    QTest::newRow("leading zeros") << QByteArray("000000000000980") << true << 980;
    QTest::newRow("minus") << QByteArray("-5") << true << -5;
    QTest::newRow("plus") << QByteArray("+5") << true << 5;
    QTest::newRow("minus zero") << QByteArray("-0") << true << 0;
    QTest::newRow("blank then sign") << QByteArray(" -5") << true << -5;
    QTest::newRow("int max") << QByteArray("2147483647") << true << INT_MAX;
    QTest::newRow("int min") << QByteArray("-2147483648") << true << INT_MIN;
    QTest::newRow("dollar hex") << QByteArray("$3D4") << true << 980;
    QTest::newRow("0x lower-case digits") << QByteArray("0x3d4") << true << 980;
    QTest::newRow("0X") << QByteArray("0X3D4") << true << 980;
    QTest::newRow("x") << QByteArray("x3d4") << true << 980;
    QTest::newRow("X") << QByteArray("X3D4") << true << 980;
    QTest::newRow("blank then hex") << QByteArray(" $3D4") << true << 980;
    QTest::newRow("hex 7FFFFFFF") << QByteArray("$7FFFFFFF") << true << INT_MAX;
    QTest::newRow("hex 80000000 wraps") << QByteArray("$80000000") << true << INT_MIN;
    QTest::newRow("hex FFFFFFFF wraps") << QByteArray("$FFFFFFFF") << true << -1;
    QTest::newRow("hex leading zeros") << QByteArray("$0000000003D4") << true << 980;

    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("blanks only") << QByteArray("   ") << false << 0;
    QTest::newRow("letters") << QByteArray("abc") << false << 0;
    QTest::newRow("inner blank") << QByteArray("98 0") << false << 0;
    QTest::newRow("trailing blank") << QByteArray("980 ") << false << 0;
    QTest::newRow("tab is no blank") << QByteArray("\t980") << false << 0;
    QTest::newRow("non-breaking space is no blank") << QByteArray("\xa0"
                                                                  "980")
                                                    << false << 0;
    QTest::newRow("sign only") << QByteArray("-") << false << 0;
    QTest::newRow("blank after sign") << QByteArray("- 5") << false << 0;
    QTest::newRow("two signs") << QByteArray("+-5") << false << 0;
    QTest::newRow("exponent") << QByteArray("1e3") << false << 0;
    QTest::newRow("int max + 1") << QByteArray("2147483648") << false << 0;
    QTest::newRow("int min - 1") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("2^32") << QByteArray("4294967296") << false << 0;
    QTest::newRow("many digits") << QByteArray("99999999999999999999999") << false << 0;
    QTest::newRow("0x without digits") << QByteArray("0x") << false << 0;
    QTest::newRow("dollar without digits") << QByteArray("$") << false << 0;
    QTest::newRow("sign before hex") << QByteArray("-$5") << false << 0;
    QTest::newRow("sign after hex prefix") << QByteArray("$-5") << false << 0;
    QTest::newRow("blank after hex prefix") << QByteArray("$ 5") << false << 0;
    QTest::newRow("non-hex digit") << QByteArray("$3G4") << false << 0;
    QTest::newRow("hex 2^32") << QByteArray("$100000000") << false << 0;
    QTest::newRow("trailing text") << QByteArray("980MHz") << false << 0;
}

void TestCommands::parseInteger() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    const std::optional<std::int32_t> parsed = ParseInteger(View(text));
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, value);
    }
}

void TestCommands::strToIntThrowsWithTheText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("abc") << QByteArray("abc")
                         << QStringLiteral("'abc' ist kein gültiger Integerwert");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("'' ist kein gültiger Integerwert");
    QTest::newRow("blanks kept") << QByteArray(" 98 0 ")
                                 << QStringLiteral("' 98 0 ' ist kein gültiger Integerwert");
    QTest::newRow("Latin-1 text") << QByteArray("9\xe9")
                                  << QStringLiteral("'9é' ist kein gültiger Integerwert");
}

void TestCommands::strToIntThrowsWithTheText() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);

    try {
        (void)StrToInt(View(text));
        QFAIL("no ConversionError thrown");
    } catch (const ConversionError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestCommands::strToIntReturnsTheValue() {
    QCOMPARE(StrToInt(" $3D4"), 980);
    QCOMPARE(StrToInt("-2147483648"), INT_MIN);
}

void TestCommands::clampFrequency_data() {
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QString>("fieldText"); // null when the field stays as typed
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("980 default") << 980 << QString() << QByteArray("FF 46 69 78 46");
    QTest::newRow("875 bottom") << 875 << QString() << QByteArray("FF 46 00 78 46");
    QTest::newRow("1080 top") << 1080 << QString() << QByteArray("FF 46 CD 78 46");
    QTest::newRow("874 below") << 874 << QStringLiteral("875") << QByteArray("FF 46 00 78 46");
    QTest::newRow("870 below") << 870 << QStringLiteral("875") << QByteArray("FF 46 00 78 46");
    QTest::newRow("1081 above") << 1081 << QStringLiteral("1080") << QByteArray("FF 46 CD 78 46");
    QTest::newRow("1200 above") << 1200 << QStringLiteral("1080") << QByteArray("FF 46 CD 78 46");
    QTest::newRow("negative") << -5 << QStringLiteral("875") << QByteArray("FF 46 00 78 46");
    QTest::newRow("int min") << INT_MIN << QStringLiteral("875") << QByteArray("FF 46 00 78 46");
    QTest::newRow("int max") << INT_MAX << QStringLiteral("1080") << QByteArray("FF 46 CD 78 46");
}

void TestCommands::clampFrequency() {
    QFETCH(int, frequency);
    QFETCH(QString, fieldText);
    QFETCH(QByteArray, command);

    const std::optional<std::string> clampedText = ClampedFrequencyText(frequency);
    QCOMPARE(clampedText.has_value(), !fieldText.isNull());
    if (clampedText) {
        QCOMPARE(QString::fromStdString(*clampedText), fieldText);
        QCOMPARE(ClampFrequency(frequency), fieldText.toInt());
    } else {
        QCOMPARE(ClampFrequency(frequency), frequency);
    }
    QCOMPARE(Hex(FrequencyCommand(frequency)), command);
}

// The bytes as the receiver reads them: five from each FF on.
void TestCommands::holdsTunerCommand_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<bool>("tuner");

    QTest::newRow("Set Freq. 98.0 MHz") << QByteArray("FF46697846") << true;
    QTest::newRow("radio off") << QByteArray("FF46007846") << true;
    QTest::newRow("start output") << QByteArray("FF56787856") << false;
    QTest::newRow("stop output") << QByteArray("FF53787853") << false;
    QTest::newRow("after another command") << QByteArray("FF53787853FF46107846") << true;
    QTest::newRow("after bytes that are no command") << QByteArray("0102FF46107846") << true;
    QTest::newRow("cut short") << QByteArray("FF461078") << false;
    QTest::newRow("inside a command from an earlier FF") << QByteArray("FFFF46107846") << false;
    QTest::newRow("46 without FF") << QByteArray("4610784600") << false;
    QTest::newRow("wrong separator") << QByteArray("FF46107946") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestCommands::holdsTunerCommand() {
    QFETCH(QByteArray, hex);
    QFETCH(bool, tuner);
    const QByteArray bytes = QByteArray::fromHex(hex);
    QCOMPARE(HoldsTunerCommand(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         std::size_t(bytes.size()))),
             tuner);
}

QTEST_APPLESS_MAIN(TestCommands)
#include "tst_commands.moc"
