#include "rds_charset.h"
#include "rds_group.h"
#include "rds_pty.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdint>
#include <span>

using kelvora::rds::BytesToUtf8;
using kelvora::rds::CharToCodePoint;
using kelvora::rds::GroupTypeIndex;
using kelvora::rds::GroupTypeName;
using kelvora::rds::PtyName;
using kelvora::rds::PtyTable;
using kelvora::rds::ReadGroup;

Q_DECLARE_METATYPE(PtyTable)

namespace {

std::span<const std::uint8_t> BytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

QString Latin(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class TestRdsTables : public QObject {
    Q_OBJECT

private slots:
    void mapsCharactersByAnnexE_data();
    void mapsCharactersByAnnexE();
    void convertsTextToUtf8_data();
    void convertsTextToUtf8();
    void namesProgrammeTypes_data();
    void namesProgrammeTypes();
    void namesGroupTypes_data();
    void namesGroupTypes();
    void readsGroupFromFrame_data();
    void readsGroupFromFrame();
};

void TestRdsTables::mapsCharactersByAnnexE_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<uint>("codePoint");

    QTest::newRow("0x41 A as in ASCII") << 0x41 << 0x0041U;
    QTest::newRow("0x20 space") << 0x20 << 0x0020U;
    QTest::newRow("0x24 currency sign, not dollar") << 0x24 << 0x00A4U;
    QTest::newRow("0x5E horizontal bar, not caret") << 0x5E << 0x2015U;
    QTest::newRow("0x60 double vertical line, not grave") << 0x60 << 0x2551U;
    QTest::newRow("0x7E macron, not tilde") << 0x7E << 0x00AFU;
    QTest::newRow("0x80 a acute") << 0x80 << 0x00E1U;
    QTest::newRow("0x8D sharp s") << 0x8D << 0x00DFU;
    QTest::newRow("0x91 a diaeresis, not Latin-1") << 0x91 << 0x00E4U;
    QTest::newRow("0x9D g breve") << 0x9D << 0x011FU;
    QTest::newRow("0xA4 G breve") << 0xA4 << 0x011EU;
    QTest::newRow("0xA9 euro sign") << 0xA9 << 0x20ACU;
    QTest::newRow("0xAB dollar sign") << 0xAB << 0x0024U;
    QTest::newRow("0xAF down arrow") << 0xAF << 0x2193U;
    QTest::newRow("0xCE D stroke") << 0xCE << 0x0110U;
    QTest::newRow("0xD7 O diaeresis") << 0xD7 << 0x00D6U;
    QTest::newRow("0xE4 y circumflex") << 0xE4 << 0x0177U;
    QTest::newRow("0xFE t stroke") << 0xFE << 0x0167U;
    QTest::newRow("0xFF unassigned") << 0xFF << 0xFFFDU;
    QTest::newRow("0x00 control picture NUL") << 0x00 << 0x2400U;
    QTest::newRow("0x0D control picture CR") << 0x0D << 0x240DU;
    QTest::newRow("0x1F control picture US") << 0x1F << 0x241FU;
    QTest::newRow("0x7F control picture DEL") << 0x7F << 0x2421U;
}

void TestRdsTables::mapsCharactersByAnnexE() {
    QFETCH(int, code);
    QFETCH(uint, codePoint);

    QCOMPARE(uint{CharToCodePoint(static_cast<std::uint8_t>(code))}, codePoint);
}

void TestRdsTables::convertsTextToUtf8_data() {
    QTest::addColumn<QByteArray>("rds");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("WDR 2") << QStringLiteral("WDR 2");
    QTest::newRow("two-byte characters")
        << QByteArray("K\x97ln M\x99nchen") << QStringLiteral("Köln München");
    QTest::newRow("three-byte characters")
        << QByteArray("\xA9 \x24 \x60") << QStringLiteral("€ ¤ ║");
    QTest::newRow("control codes stay visible") << QByteArray("A\x0A"
                                                              "B",
                                                              3)
                                                << QStringLiteral("A\u240AB");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestRdsTables::convertsTextToUtf8() {
    QFETCH(QByteArray, rds);
    QFETCH(QString, text);

    QCOMPARE(QString::fromStdString(BytesToUtf8(BytesOf(rds))), text);
}

// Both tables as IEC 62106 (RDS) and NRSC-4-B (RBDS) list them, all 32 codes, so that two
// swapped names fail.
void TestRdsTables::namesProgrammeTypes_data() {
    QTest::addColumn<int>("pty");
    QTest::addColumn<PtyTable>("table");
    QTest::addColumn<QString>("name");

    const QStringList rds = {
        "No programme type",
        "News",
        "Current affairs",
        "Information",
        "Sport",
        "Education",
        "Drama",
        "Culture",
        "Science",
        "Varied",
        "Pop music",
        "Rock music",
        "Easy listening",
        "Light classical",
        "Serious classical",
        "Other music",
        "Weather",
        "Finance",
        "Children's programmes",
        "Social affairs",
        "Religion",
        "Phone-in",
        "Travel",
        "Leisure",
        "Jazz music",
        "Country music",
        "National music",
        "Oldies music",
        "Folk music",
        "Documentary",
        "Alarm test",
        "Alarm",
    };
    const QStringList rbds = {
        "No program type",
        "News",
        "Information",
        "Sports",
        "Talk",
        "Rock",
        "Classic rock",
        "Adult hits",
        "Soft rock",
        "Top 40",
        "Country",
        "Oldies",
        "Soft",
        "Nostalgia",
        "Jazz",
        "Classical",
        "Rhythm and blues",
        "Soft rhythm and blues",
        "Language",
        "Religious music",
        "Religious talk",
        "Personality",
        "Public",
        "College",
        "Spanish talk",
        "Spanish music",
        "Hip hop",
        "Unassigned",
        "Unassigned",
        "Weather",
        "Emergency test",
        "Emergency",
    };
    for (int pty = 0; pty < 32; ++pty) {
        QTest::addRow("RDS %d", pty) << pty << PtyTable::Rds << rds[pty];
        QTest::addRow("RBDS %d", pty) << pty << PtyTable::Rbds << rbds[pty];
    }
    QTest::newRow("RDS 32 is no code") << 32 << PtyTable::Rds << "";
    QTest::newRow("RBDS 255 is no code") << 255 << PtyTable::Rbds << "";
}

void TestRdsTables::namesProgrammeTypes() {
    QFETCH(int, pty);
    QFETCH(PtyTable, table);
    QFETCH(QString, name);

    QCOMPARE(Latin(PtyName(static_cast<std::uint8_t>(pty), table)), name);
}

void TestRdsTables::namesGroupTypes_data() {
    QTest::addColumn<int>("blockB");
    QTest::addColumn<QString>("name");

    QTest::newRow("0A") << 0x0408 << "0A";
    QTest::newRow("0B") << 0x0C08 << "0B";
    QTest::newRow("2A") << 0x27FF << "2A";
    QTest::newRow("8A") << 0x8008 << "8A";
    QTest::newRow("10B") << 0xA800 << "10B";
    QTest::newRow("15B") << 0xFFFF << "15B";
}

void TestRdsTables::namesGroupTypes() {
    QFETCH(int, blockB);
    QFETCH(QString, name);

    QCOMPARE(Latin(GroupTypeName(GroupTypeIndex(static_cast<std::uint16_t>(blockB)))), name);
    QVERIFY(GroupTypeName(32).empty());
}

void TestRdsTables::readsGroupFromFrame_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QByteArray>("blocks");

    QTest::newRow("ten bytes") << QByteArray::fromHex("3F D3 92 04 08 E2 0D 57 44 3F") << true
                               << QByteArray("D392 0408 E20D 5744");
    QTest::newRow("0x3F inside the blocks is data")
        << QByteArray::fromHex("3F 3F 3F 04 3F E2 0D 57 3F 3F") << true
        << QByteArray("3F3F 043F E20D 573F");
    QTest::newRow("command answer, eleven bytes")
        << QByteArray::fromHex("3F 41 06 10 00 00 00 00 81 03 3F") << false << QByteArray();
    QTest::newRow("nine bytes") << QByteArray::fromHex("3F D3 92 04 08 E2 0D 57 44") << false
                                << QByteArray();
    QTest::newRow("no closing 0x3F")
        << QByteArray::fromHex("3F D3 92 04 08 E2 0D 57 44 00") << false << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
}

void TestRdsTables::readsGroupFromFrame() {
    QFETCH(QByteArray, frame);
    QFETCH(bool, read);
    QFETCH(QByteArray, blocks);

    const auto group = ReadGroup(BytesOf(frame));
    QCOMPARE(group.has_value(), read);
    if (group) {
        const QByteArray got =
            QString::asprintf("%04X %04X %04X %04X", group->pi, group->b, group->c, group->d)
                .toLatin1();
        QCOMPARE(got, blocks);
    }
}

QTEST_APPLESS_MAIN(TestRdsTables)
#include "tst_rds_tables.moc"
