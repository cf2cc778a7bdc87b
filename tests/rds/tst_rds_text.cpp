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

} // namespace

class TestRdsText : public QObject {
    Q_OBJECT

private slots:
    void buildsPsName_data();
    void buildsPsName();
    void buildsRadioText_data();
    void buildsRadioText();
    void completesFullLengthText();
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

QTEST_APPLESS_MAIN(TestRdsText)
#include "tst_rds_text.moc"
