#include "rds_groups.h"
#include "rds_status.h"

#include <QByteArray>
#include <QStringList>
#include <QTest>

using kelvora::rds::Group;
using kelvora::rds::Model;
using kelvora::rds::TimePoint;

namespace {

// Group 0A segments of the PS "EINSLIVE" (TP and M/S set, AF codes only fillers), then of
// "NEWS    ", and one corrupted segment.
const QString kEi = QStringLiteral("D391 0408 CDCD 4549");
const QString kNs = QStringLiteral("D391 0409 CDCD 4E53");
const QString kLi = QStringLiteral("D391 040A CDCD 4C49");
const QString kVe = QStringLiteral("D391 040B CDCD 5645");
const QString kNsCorrupted = QStringLiteral("D391 0409 CDCD 4E24");
const QString kNe = QStringLiteral("D391 0408 CDCD 4E45");
const QString kWs = QStringLiteral("D391 0409 CDCD 5753");
const QString kBlank2 = QStringLiteral("D391 040A CDCD 2020");
const QString kBlank3 = QStringLiteral("D391 040B CDCD 2020");
const QStringList kEinslive = {kEi, kNs, kLi, kVe};
const QStringList kNews = {kNe, kWs, kBlank2, kBlank3};

// Group 2A segments of "Hallo Welt" and its carriage return: "Hall", "o We", "lt\r ".
const QString kHall = QStringLiteral("D391 2000 4861 6C6C");
const QString kOWe = QStringLiteral("D391 2001 6F20 5765");
const QString kLtEnd = QStringLiteral("D391 2002 6C74 0D20");

QByteArray Padded(const QByteArray& text, int length) {
    return text.leftJustified(length, ' ');
}

// Group 10A (IEC 62106): the A/B flag in block B bit 4, the segment address in bit 0, four
// characters in blocks C and D.
QString Ptyn(bool abFlag, unsigned segment, const QByteArray& four) {
    return StationGroup("10A", (abFlag ? 0x10U : 0U) | segment, CharsAt(four, 0), CharsAt(four, 2));
}

// Group 15A (IEC 62106): the segment address in block B bits 2..0, four bytes in blocks C and D.
// `low` sets block B bits 4..3, which carry no address.
QString LongPs(unsigned segment, const QByteArray& bytes, unsigned low = 0) {
    const QByteArray four = bytes.mid(segment * 4, 4);
    return StationGroup("15A", low | segment, CharsAt(four, 0), CharsAt(four, 2));
}

QStringList LongPsSegments(const QByteArray& bytes, std::initializer_list<unsigned> segments) {
    QStringList groups;
    for (const unsigned segment : segments) {
        groups << LongPs(segment, bytes);
    }
    return groups;
}

// Group 3A announcing RadioText Plus (AID 4BD7) in 11A: block B bits 4..0 name the group type,
// type index 22.
const QString kRtPlusIn11A = StationGroup("3A", 22, 0x0000, 0x4BD7);

struct Tag {
    unsigned contentType;
    unsigned start;
    unsigned length; // characters; the length marker sends it less one
};

// An RT+ group 11A (RDS Forum R06/040_1): block B bit 4 the item toggle bit, bit 3 the item
// running bit, bits 2..0 the high bits of content type 1; block C its low bits in 15..13, start
// 1 in 12..7, length marker 1 in 6..1 and the high bit of content type 2 in bit 0; block D its
// low bits in 15..11, start 2 in 10..5, length marker 2 in 4..0.
QString RtPlus(bool toggle, bool running, Tag first, Tag second, const char* type = "11A") {
    const unsigned low = (toggle ? 0x10U : 0U) | (running ? 0x08U : 0U) | first.contentType >> 3;
    const auto c = static_cast<std::uint16_t>((first.contentType & 7) << 13 | first.start << 7 |
                                              (first.length - 1) << 1 | second.contentType >> 5);
    const auto d = static_cast<std::uint16_t>((second.contentType & 31) << 11 | second.start << 5 |
                                              (second.length - 1));
    return StationGroup(type, low, c, d);
}

// "Hit Song" at 0..7, "Star Band" at 12..20, a carriage return at 21.
const QByteArray kSongText = "Hit Song by Star Band\r";
const Tag kTitle{1, 0, 8};
const Tag kArtist{4, 12, 9};
const Tag kAlbum{2, 0, 3};
const Tag kDummy{0, 0, 1};

} // namespace

class TestRdsText : public QObject {
    Q_OBJECT

private slots:
    void buildsPsName_data();
    void buildsPsName();
    void buildsRadioText_data();
    void buildsRadioText();
    void completesFullLengthText();
    void buildsProgrammeTypeName_data();
    void buildsProgrammeTypeName();
    void buildsLongPs_data();
    void buildsLongPs();
    void tagsRadioTextPlus_data();
    void tagsRadioTextPlus();
};

void TestRdsText::buildsPsName_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QByteArray>("receiving");

    QTest::newRow("four segments make the name")
        << kEinslive << true << QByteArray("EINSLIVE") << false << QByteArray("EINSLIVE");
    QTest::newRow("in any order") << QStringList{kLi, kEi, kVe, kNs} << true
                                  << QByteArray("EINSLIVE") << false << QByteArray("EINSLIVE");
    QTest::newRow("three segments are no name yet")
        << QStringList{kEi, kNs, kLi} << false << QByteArray("EINSLI  ") << false
        << QByteArray("EINSLI  ");
    QTest::newRow("0B carries PS too")
        << QStringList{"D391 0C08 D391 4549", "D391 0C09 D391 4E53", "D391 0C0A D391 4C49",
                       "D391 0C0B D391 5645"}
        << true << QByteArray("EINSLIVE") << false << QByteArray("EINSLIVE");
    QTest::newRow("a corrupted segment is pending, the name stays")
        << kEinslive + QStringList{kEi, kNsCorrupted, kLi, kVe} << true << QByteArray("EINSLIVE")
        << true << QByteArray("EIN$LIVE");
    QTest::newRow("the right segment again ends the pending one")
        << kEinslive + QStringList{kEi, kNsCorrupted, kLi, kVe, kEi, kNs} << true
        << QByteArray("EINSLIVE") << false << QByteArray("EINSLIVE");
    QTest::newRow("other characters replace the pending ones")
        << kEinslive + QStringList{kNsCorrupted, kWs} << true << QByteArray("EINSLIVE") << true
        << QByteArray("EIWSLIVE");
    QTest::newRow("the same wrong segment twice in a row is taken")
        << kEinslive + QStringList{kNsCorrupted, kNsCorrupted} << true << QByteArray("EIN$LIVE")
        << false << QByteArray("EIN$LIVE");
    QTest::newRow("a changed name is pending after one round")
        << kEinslive + kNews << true << QByteArray("EINSLIVE") << true << QByteArray("NEWS    ");
    QTest::newRow("a changed name is confirmed after two rounds")
        << kEinslive + kNews + kNews << true << QByteArray("NEWS    ") << false
        << QByteArray("NEWS    ");
    QTest::newRow("segments are confirmed one by one")
        << kEinslive + kNews + QStringList{kNe, kWs} << true << QByteArray("NEWSLIVE") << true
        << QByteArray("NEWS    ");
    QTest::newRow("a name of spaces is a name")
        << QStringList{"D391 0408 CDCD 2020", "D391 0409 CDCD 2020", kBlank2, kBlank3} << true
        << QByteArray("        ") << false << QByteArray("        ");
}

void TestRdsText::buildsPsName() {
    QFETCH(QStringList, groups);
    QFETCH(bool, known);
    QFETCH(QByteArray, name);
    QFETCH(bool, pending);
    QFETCH(QByteArray, receiving);

    Model model;
    FeedStation(model, groups);

    QCOMPARE(model.Ps().Known(), known);
    QCOMPARE(BytesOf(model.Ps().Name()), name);
    QCOMPARE(model.Ps().Pending(), pending);
    QCOMPARE(BytesOf(model.Ps().Receiving()), receiving);
}

void TestRdsText::buildsRadioText_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("versionB");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<uint>("segments");

    QTest::newRow("2A up to the carriage return")
        << QStringList{kHall, kOWe, kLtEnd} << false << QByteArray("Hallo Welt") << true << 0b111U;
    QTest::newRow("2A segments in any order")
        << QStringList{kLtEnd, kHall, kOWe} << false << QByteArray("Hallo Welt") << true << 0b111U;
    QTest::newRow("2A with a segment missing before the end")
        << QStringList{kHall, kLtEnd} << false << QByteArray("Hall    lt") << false << 0b101U;
    QTest::newRow("2A without the end so far")
        << QStringList{kHall, kOWe} << false << Padded("Hallo We", 64) << false << 0b11U;
    QTest::newRow("toggled A/B flag clears the text")
        << QStringList{kHall, kOWe, "D391 2012 4E65 7773"} << false << Padded("        News", 64)
        << false << 0b100U;
    QTest::newRow("a changed segment starts the text over")
        << QStringList{kHall, kOWe, kLtEnd, "D391 2001 6F20 5775"} << false
        << Padded("    o Wu", 64) << false << 0b10U;
    QTest::newRow("repeated segments keep the text")
        << QStringList{kHall, kOWe, kHall, kLtEnd, kOWe} << false << QByteArray("Hallo Welt")
        << true << 0b111U;
    QTest::newRow("2B from block D up to the carriage return")
        << QStringList{"D391 2800 D391 4869", "D391 2801 D391 210D"} << true << QByteArray("Hi!")
        << true << 0b11U;
    QTest::newRow("2B without the end so far")
        << QStringList{"D391 2800 D391 4869"} << true << Padded("Hi", 32) << false << 0b1U;
    QTest::newRow("2B after 2A starts a new text")
        << QStringList{kHall, kOWe, "D391 2800 D391 4F4B", "D391 2801 D391 0D20"} << true
        << QByteArray("OK") << true << 0b11U;
    QTest::newRow("carriage return first: an empty text")
        << QStringList{"D391 2000 0D20 2020"} << false << QByteArray() << true << 0b1U;
}

void TestRdsText::buildsRadioText() {
    QFETCH(QStringList, groups);
    QFETCH(bool, versionB);
    QFETCH(QByteArray, text);
    QFETCH(bool, complete);
    QFETCH(uint, segments);

    Model model;
    FeedStation(model, groups);

    QVERIFY(model.Text().Known());
    QCOMPARE(model.Text().IsVersionB(), versionB);
    QCOMPARE(BytesOf(model.Text().Text()), text);
    QCOMPARE(model.Text().Complete(), complete);
    QCOMPARE(uint{model.Text().SegmentsReceived()}, segments);
}

// Without a carriage return a 2A text needs all 16 segments.
void TestRdsText::completesFullLengthText() {
    const QByteArray text = "Kelvora RDS test: sixty-four characters of RadioText in group 2A";
    QCOMPARE(text.size(), 64);

    Model model;
    for (int segment = 15; segment >= 0; --segment) {
        QVERIFY2(!model.Text().Complete(), qPrintable(QString::number(segment)));
        const auto pair = [&text](int at) {
            return static_cast<std::uint16_t>(text[at] << 8 | text[at + 1]);
        };
        const Group group{0xD391, static_cast<std::uint16_t>(0x2000 | segment), pair(4 * segment),
                          pair(4 * segment + 2)};
        model.Feed(group, TimePoint{});
        model.Feed(group, TimePoint{});
    }

    QVERIFY(model.Text().Complete());
    QCOMPARE(BytesOf(model.Text().Text()), text);
}

void TestRdsText::buildsProgrammeTypeName_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("name");

    const QString foot = Ptyn(false, 0, "Foot");
    const QString ball = Ptyn(false, 1, "ball");
    QTest::newRow("two segments make the name")
        << QStringList{foot, ball} << true << QByteArray("Football");
    QTest::newRow("in any order") << QStringList{ball, foot} << true << QByteArray("Football");
    QTest::newRow("one segment is no name yet")
        << QStringList{foot} << false << QByteArray("Foot    ");
    QTest::newRow("a toggled A/B flag clears the name")
        << QStringList{foot, ball, Ptyn(true, 0, "News")} << false << QByteArray("News    ");
    QTest::newRow("the new name completes")
        << QStringList{foot, ball, Ptyn(true, 1, "    "), Ptyn(true, 0, "News")} << true
        << QByteArray("News    ");
    QTest::newRow("a changed segment starts the name over")
        << QStringList{foot, ball, Ptyn(false, 0, "Hand")} << false << QByteArray("Hand    ");
    QTest::newRow("block B bits 3..1 are no address")
        << QStringList{foot, StationGroup("10A", 0x0F, CharsAt("ball", 0), CharsAt("ball", 2))}
        << true << QByteArray("Football");
}

void TestRdsText::buildsProgrammeTypeName() {
    QFETCH(QStringList, groups);
    QFETCH(bool, known);
    QFETCH(QByteArray, name);

    Model model;
    FeedStation(model, groups);

    QCOMPARE(model.Ptyn().Known(), known);
    QCOMPARE(BytesOf(model.Ptyn().Name()), name);
}

// The long PS is UTF-8: "ö" is C3 B6 across segments 1 and 2, "❤" E2 9D A4.
void TestRdsText::buildsLongPs_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray koeln = "Radio K\xC3\xB6ln \xE2\x9D\xA4\r";
    const QByteArray shown = "Radio K\xC3\xB6ln \xE2\x9D\xA4";
    const QByteArray full = "Kelvora long programme name test";
    QCOMPARE(full.size(), 32);
    QTest::newRow("up to the carriage return")
        << LongPsSegments(koeln, {0, 1, 2, 3}) << true << shown;
    QTest::newRow("in any order") << LongPsSegments(koeln, {3, 1, 0, 2}) << true << shown;
    QTest::newRow("a segment missing before the end")
        << LongPsSegments(koeln, {0, 2, 3}) << false << QByteArray("Radi    \xB6ln \xE2\x9D\xA4");
    QTest::newRow("32 bytes need all eight segments")
        << LongPsSegments(full, {0, 1, 2, 3, 4, 5, 6, 7}) << true << full;
    QTest::newRow("seven of 32 bytes' segments")
        << LongPsSegments(full, {0, 1, 2, 3, 4, 5, 7}) << false
        << QByteArray("Kelvora long programme n    test");
    QTest::newRow("block B bits 4..3 are no address")
        << QStringList{LongPs(0, koeln, 0x18), LongPs(1, koeln, 0x08), LongPs(2, koeln, 0x10),
                       LongPs(3, koeln)}
        << true << shown;
    QTest::newRow("a changed segment starts the name over")
        << LongPsSegments(koeln, {0, 1, 2, 3}) + QStringList{LongPs(0, "TEST")} << false
        << QByteArray("TEST").leftJustified(32, ' ');
}

void TestRdsText::buildsLongPs() {
    QFETCH(QStringList, groups);
    QFETCH(bool, complete);
    QFETCH(QByteArray, bytes);

    Model model;
    FeedStation(model, groups);

    QCOMPARE(model.LongPs().Complete(), complete);
    QCOMPARE(BytesOf(model.LongPs().Bytes()), bytes);
}

// RT+ in the group type that 3A announced: the running item's title and artist are the tagged
// characters of the current RadioText, once they have arrived.
void TestRdsText::tagsRadioTextPlus_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("artist");
    QTest::addColumn<int>("toggle");

    const QStringList text = RadioText2A(kSongText, false);
    const QString tags = RtPlus(false, true, kTitle, kArtist);
    QTest::newRow("title and artist") << QStringList{kRtPlusIn11A} + text + QStringList{tags}
                                      << QByteArray("Hit Song") << QByteArray("Star Band") << 0;
    QTest::newRow("tags before the text") << QStringList{kRtPlusIn11A, tags} + text
                                          << QByteArray("Hit Song") << QByteArray("Star Band") << 0;
    QTest::newRow("the artist's characters have not arrived")
        << QStringList{kRtPlusIn11A, tags} + text.mid(0, 3) << QByteArray("Hit Song")
        << QByteArray() << 0;
    QTest::newRow("a tag beyond the carriage return is ignored")
        << QStringList{kRtPlusIn11A} + text + QStringList{RtPlus(false, true, kTitle, {4, 12, 10})}
        << QByteArray("Hit Song") << QByteArray() << 0;
    QTest::newRow("a tag beyond 64 characters is ignored")
        << QStringList{kRtPlusIn11A} + RadioText2A(QByteArray(64, 'x'), false) +
               QStringList{RtPlus(false, true, {1, 60, 5}, kDummy)}
        << QByteArray() << QByteArray() << 0;
    QTest::newRow("no item running")
        << QStringList{kRtPlusIn11A} + text + QStringList{RtPlus(false, false, kTitle, kArtist)}
        << QByteArray() << QByteArray() << 0;
    QTest::newRow("a toggled item clears its tags")
        << QStringList{kRtPlusIn11A} + text + QStringList{tags, RtPlus(true, true, kAlbum, kDummy)}
        << QByteArray() << QByteArray() << 1;
    QTest::newRow("the new item's tags")
        << QStringList{kRtPlusIn11A} + text +
               QStringList{tags, RtPlus(true, true, {4, 0, 3}, {1, 12, 4})}
        << QByteArray("Star") << QByteArray("Hit") << 1;
    QTest::newRow("one item's tags in two groups")
        << QStringList{kRtPlusIn11A} + text +
               QStringList{RtPlus(false, true, kTitle, kDummy),
                           RtPlus(false, true, kAlbum, kArtist)}
        << QByteArray("Hit Song") << QByteArray("Star Band") << 0;
    QTest::newRow("a new RadioText drops the old one's tags")
        << QStringList{kRtPlusIn11A} + text + QStringList{tags} +
               RadioText2A("Traffic news at half past\r", true)
        << QByteArray() << QByteArray() << 0;
    QTest::newRow("not announced: no RT+")
        << text + QStringList{tags} << QByteArray() << QByteArray() << -1;
    QTest::newRow("announced for another group type")
        << QStringList{StationGroup("3A", 24, 0x0000, 0x4BD7)} + text + QStringList{tags}
        << QByteArray() << QByteArray() << -1;
    QTest::newRow("a version B group carries no tags")
        << QStringList{StationGroup("3A", 23, 0x0000, 0x4BD7)} + text +
               QStringList{RtPlus(false, true, kTitle, kArtist, "11B")}
        << QByteArray() << QByteArray() << -1;
}

void TestRdsText::tagsRadioTextPlus() {
    QFETCH(QStringList, groups);
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, artist);
    QFETCH(int, toggle);

    Model model;
    FeedStation(model, groups);

    const auto item = [&model](std::uint8_t contentType) {
        const auto chars = model.RtPlusItem(contentType);
        return chars ? BytesOf(*chars) : QByteArray();
    };
    QCOMPARE(item(kelvora::rds::kRtPlusTitle), title);
    QCOMPARE(item(kelvora::rds::kRtPlusArtist), artist);
    const auto itemToggle = model.RtPlus().ItemToggle();
    QCOMPARE(itemToggle ? int{*itemToggle} : -1, toggle);
}

QTEST_APPLESS_MAIN(TestRdsText)
#include "tst_rds_text.moc"
