#include "call_letters.h"
#include "country.h"
#include "oda.h"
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
using kelvora::rds::CountryName;
using kelvora::rds::GroupTypeIndex;
using kelvora::rds::GroupTypeName;
using kelvora::rds::LanguageName;
using kelvora::rds::OdaName;
using kelvora::rds::PtyName;
using kelvora::rds::PtyTable;
using kelvora::rds::RbdsCallLetters;
using kelvora::rds::ReadGroup;
using kelvora::rds::Utf8Text;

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
    void showsUtf8Text_data();
    void showsUtf8Text();
    void namesCountries_data();
    void namesCountries();
    void namesLanguages_data();
    void namesLanguages();
    void namesApplications_data();
    void namesApplications();
    void spellsCallLetters_data();
    void spellsCallLetters();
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

// The long PS's UTF-8 as text: well-formed characters as sent, each ill-formed part as one
// U+FFFD (Unicode's maximal subparts), control codes as their pictures.
void TestRdsTables::showsUtf8Text_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII, $ as itself, not the RDS ¤") << QByteArray("WDR $") << "WDR $";
    QTest::newRow("two, three and four bytes")
        << QByteArray("K\xC3\xB6ln \xE2\x9D\xA4 \xF0\x9F\x93\xBB")
        << QStringLiteral("Köln ❤ \U0001F4FB");
    QTest::newRow("a stray continuation byte") << QByteArray("\x80"
                                                             "A")
                                               << "\uFFFDA";
    QTest::newRow("a sequence cut short by the end") << QByteArray("A\xE2\x9D") << "A\uFFFD";
    QTest::newRow("a sequence cut short by ASCII") << QByteArray("\xE2\x9D"
                                                                 "A")
                                                   << "\uFFFDA";
    QTest::newRow("a lead byte after a lead byte") << QByteArray("\xC3\xC3\xB6") << "\uFFFDö";
    QTest::newRow("overlong forms")
        << QByteArray("\xC0\x80\xE0\x80\x80") << "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD";
    QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << "\uFFFD\uFFFD\uFFFD";
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80\xF5") << "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD";
    QTest::newRow("the last code point")
        << QByteArray("\xF4\x8F\xBF\xBF") << QString::fromUcs4(U"\U0010FFFF");
    QTest::newRow("control codes as pictures")
        << QByteArray("A\x0A\x7F", 3) << QStringLiteral("A\u240A\u2421");
    QTest::newRow("markup is characters") << QByteArray("<b>X</b>") << "<b>X</b>";
}

void TestRdsTables::showsUtf8Text() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    const std::string shown = Utf8Text(BytesOf(bytes));
    QCOMPARE(QString::fromStdString(shown), text);
    // What is shown is well-formed UTF-8 itself: converting it back gives the same bytes.
    QCOMPARE(QString::fromStdString(shown).toUtf8(), QByteArray::fromStdString(shown));
}

// IEC 62106 Annex D: the PI code's first hex digit and the ECC together.
void TestRdsTables::namesCountries_data() {
    QTest::addColumn<int>("pi");
    QTest::addColumn<int>("ecc");
    QTest::addColumn<QString>("country");

    QTest::newRow("D, E0: Germany") << 0xD392 << 0xE0 << "Germany";
    QTest::newRow("1, E0: Germany too") << 0x1000 << 0xE0 << "Germany";
    QTest::newRow("A, E0: Austria") << 0xA201 << 0xE0 << "Austria";
    QTest::newRow("4, E1: Switzerland") << 0x4301 << 0xE1 << "Switzerland";
    QTest::newRow("F, E1: France") << 0xF201 << 0xE1 << "France";
    QTest::newRow("5, E0: Italy") << 0x5201 << 0xE0 << "Italy";
    QTest::newRow("C, E1: United Kingdom") << 0xC201 << 0xE1 << "United Kingdom";
    QTest::newRow("D, E2: Serbia, not Germany") << 0xD392 << 0xE2 << "Serbia";
    QTest::newRow("F, E2: Norway") << 0xF201 << 0xE2 << "Norway";
    QTest::newRow("8, E3: Netherlands") << 0x8201 << 0xE3 << "Netherlands";
    QTest::newRow("F, E4: Bosnia and Herzegovina") << 0xF201 << 0xE4 << "Bosnia and Herzegovina";
    QTest::newRow("1, A0: United States") << 0x1E20 << 0xA0 << "United States";
    QTest::newRow("B, A1: Canada") << 0xB201 << 0xA1 << "Canada";
    QTest::newRow("F, A5: Mexico") << 0xF201 << 0xA5 << "Mexico";
    QTest::newRow("E, E0: none assigned") << 0xE201 << 0xE0 << "";
    QTest::newRow("C, A0: none assigned") << 0xC201 << 0xA0 << "";
    QTest::newRow("PI digit 0 names no country") << 0x0201 << 0xE0 << "";
    QTest::newRow("an ECC beyond the table") << 0xD392 << 0xF5 << "";
    QTest::newRow("ECC 00") << 0xD392 << 0x00 << "";
}

void TestRdsTables::namesCountries() {
    QFETCH(int, pi);
    QFETCH(int, ecc);
    QFETCH(QString, country);

    QCOMPARE(Latin(CountryName(static_cast<std::uint16_t>(pi), static_cast<std::uint8_t>(ecc))),
             country);
}

// IEC 62106 Annex J: European languages from 01 up, the others from 7F down.
void TestRdsTables::namesLanguages_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("language");

    QTest::newRow("00 unknown") << 0x00 << "";
    QTest::newRow("01 Albanian") << 0x01 << "Albanian";
    QTest::newRow("08 German") << 0x08 << "German";
    QTest::newRow("09 English") << 0x09 << "English";
    QTest::newRow("0F French") << 0x0F << "French";
    QTest::newRow("1D Dutch") << 0x1D << "Dutch";
    QTest::newRow("2B Walloon, the last European") << 0x2B << "Walloon";
    QTest::newRow("2C unassigned") << 0x2C << "";
    QTest::newRow("56 Russian") << 0x56 << "Russian";
    QTest::newRow("7E Arabic") << 0x7E << "Arabic";
    QTest::newRow("a 12-bit code beyond the table") << 0x108 << "";
}

void TestRdsTables::namesLanguages() {
    QFETCH(int, code);
    QFETCH(QString, language);

    QCOMPARE(Latin(LanguageName(static_cast<std::uint16_t>(code))), language);
}

void TestRdsTables::namesApplications_data() {
    QTest::addColumn<int>("aid");
    QTest::addColumn<QString>("name");

    QTest::newRow("CD46") << 0xCD46 << "RDS-TMC (ALERT-C)";
    QTest::newRow("CD47") << 0xCD47 << "RDS-TMC (ALERT-C)";
    QTest::newRow("0D45") << 0x0D45 << "RDS-TMC (ALERT-C), for testing";
    QTest::newRow("4BD7") << 0x4BD7 << "RadioText Plus";
    QTest::newRow("6552") << 0x6552 << "Enhanced RadioText";
    QTest::newRow("0000 is none") << 0x0000 << "";
    QTest::newRow("an unregistered AID") << 0x1234 << "";
}

void TestRdsTables::namesApplications() {
    QFETCH(int, aid);
    QFETCH(QString, name);

    QCOMPARE(Latin(OdaName(static_cast<std::uint16_t>(aid))), name);
}

// NRSC-4-B: K from 1000, W from 54A8, three letters in base 26; the fixed three-letter codes;
// the short forms Axyz and AFxy of codes with zeros.
void TestRdsTables::spellsCallLetters_data() {
    QTest::addColumn<int>("pi");
    QTest::addColumn<QString>("letters");

    QTest::newRow("1000: KAAA") << 0x1000 << "KAAA";
    QTest::newRow("1E20: KFJC") << 0x1E20 << "KFJC";
    QTest::newRow("54A7: KZZZ") << 0x54A7 << "KZZZ";
    QTest::newRow("54A8: WAAA") << 0x54A8 << "WAAA";
    QTest::newRow("994F: WZZZ") << 0x994F << "WZZZ";
    QTest::newRow("9950: KEX") << 0x9950 << "KEX";
    QTest::newRow("99B9: WRC") << 0x99B9 << "WRC";
    QTest::newRow("9961: no call letters in the table") << 0x9961 << "";
    QTest::newRow("0FFF: below K") << 0x0FFF << "";
    QTest::newRow("A123 for 1023: KABJ") << 0xA123 << "KABJ";
    QTest::newRow("AF12 for 1200: KATS") << 0xAF12 << "KATS";
    QTest::newRow("B001, a linked network") << 0xB001 << "";
    QTest::newRow("D392, a German code") << 0xD392 << "";
}

void TestRdsTables::spellsCallLetters() {
    QFETCH(int, pi);
    QFETCH(QString, letters);

    QCOMPARE(QString::fromStdString(RbdsCallLetters(static_cast<std::uint16_t>(pi))), letters);
}

QTEST_APPLESS_MAIN(TestRdsTables)
#include "tst_rds_tables.moc"
