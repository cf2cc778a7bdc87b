#include "tmc_table.h"

#include <QList>
#include <QStringList>
#include <QTest>

using kelvora::KelvoraDataFunctions;
using kelvora::TmcMessage;

namespace {

// Blocks B, C and D of one RDS group 8A.
struct Group {
    quint16 B = 0;
    quint16 C = 0;
    quint16 D = 0;
};

} // namespace

Q_DECLARE_METATYPE(TmcMessage)
Q_DECLARE_METATYPE(Group)

namespace {

void Apply(KelvoraDataFunctions& table, const QList<Group>& groups) {
    for (const Group& group : groups) {
        table.DecodeTmcGroup(group.B, group.C, group.D);
    }
}

// Names every field of a place that differs from what is wanted; empty when all agree.
QString PlaceDifferences(const KelvoraDataFunctions& table, int place, const TmcMessage& want) {
    const TmcMessage& got = table.Message(place);
    QStringList out;
    const auto field = [&out](const char* name, int gotValue, int wantValue) {
        if (gotValue != wantValue) {
            out << QStringLiteral("%1 is %2, want %3").arg(name).arg(gotValue).arg(wantValue);
        }
    };
    field("Location", got.Location, want.Location);
    field("Extent", got.Extent, want.Extent);
    field("Direction", got.Direction, want.Direction);
    field("Event", got.Event, want.Event);
    field("Event2", got.Event2, want.Event2);
    field("Length", got.Length, want.Length);
    return out.isEmpty() ? QString() : QStringLiteral("place %1: ").arg(place) + out.join("; ");
}

// Differences of the places from..to between two tables.
QString PlacesDifferences(const KelvoraDataFunctions& got, const KelvoraDataFunctions& want,
                          int from, int to) {
    QStringList out;
    for (int place = from; place <= to; ++place) {
        const QString difference = PlaceDifferences(got, place, want.Message(place));
        if (!difference.isEmpty()) {
            out << difference;
        }
    }
    return out.join('\n');
}

// Differences of Count, Current and the places from..199 between two tables.
QString TableDifferences(const KelvoraDataFunctions& got, const KelvoraDataFunctions& want,
                         int from = 0) {
    QStringList out;
    if (got.GetCount() != want.GetCount()) {
        out << QStringLiteral("Count is %1, want %2").arg(got.GetCount()).arg(want.GetCount());
    }
    if (got.GetCurrent() != want.GetCurrent()) {
        out << QStringLiteral("Current is %1, want %2")
                   .arg(got.GetCurrent())
                   .arg(want.GetCurrent());
    }
    const QString places = PlacesDifferences(got, want, from, KelvoraDataFunctions::kPlaces - 1);
    if (!places.isEmpty()) {
        out << places;
    }
    return out.join('\n');
}

QStringList Texts(const KelvoraDataFunctions& table, int place) {
    return {QString::fromStdString(table.LocationText(place)),
            QString::fromStdString(table.DirectionText(place)),
            QString::fromStdString(table.ExtentText(place)),
            QString::fromStdString(table.EventText(place)),
            QString::fromStdString(table.Event2Text(place)),
            QString::fromStdString(table.LengthText(place))};
}

constexpr quint16 kSingle = 0x8008;        // group 8A, single-group flag
constexpr quint16 kMulti = 0x8000;         // group 8A, multi-group message
constexpr quint16 kTuning = 0x8010;        // group 8A, tuning information flag
constexpr quint16 kFirstGroupBit = 0x8000; // block C bit 15 of a multi-group first group

// A multi-group subsequent group whose first label is 9 (additional event).
constexpr Group AdditionalEvent(quint16 event2) {
    return {kMulti, static_cast<quint16>(0x0900 | (event2 >> 3)),
            static_cast<quint16>((event2 & 0x7) << 13)};
}

// A multi-group subsequent group whose first label is 2 (length of route affected).
constexpr Group RouteLength(quint16 length) {
    return {kMulti, static_cast<quint16>(0x0200 | (length << 3)), 0};
}

// A single-group message: direction, extent and event in block C, location in block D.
constexpr Group SingleGroup(quint16 location, int direction, int extent, int event) {
    return {kSingle, static_cast<quint16>((direction << 14) | (extent << 11) | event), location};
}

// A table holding a message for 12345 (place 1) with every field set, and current.
KelvoraDataFunctions HeldMessageTable() {
    KelvoraDataFunctions table;
    Apply(table, {SingleGroup(12345, 1, 1, 101), RouteLength(10), AdditionalEvent(1373)});
    return table;
}

} // namespace

class TmcTableTest : public QObject {
    Q_OBJECT

private slots:
    void newTableIsEmpty();
    void workedExample_data();
    void workedExample();
    void decodedFieldsAndTexts_data();
    void decodedFieldsAndTexts();
    void ignoredGroupsChangeNothing_data();
    void ignoredGroupsChangeNothing();
    void subsequentGroupBeforeAnyFirstGroupStaysHidden();
    void laterGroupsFollowTheLastFirstGroup();
    void findOrAddKeepsPlacesAndSubsequentFields();
    void fullTableAddsNothing();
};

void TmcTableTest::newTableIsEmpty() {
    const KelvoraDataFunctions table;
    QCOMPARE(table.GetCount(), 0);
    QCOMPARE(table.GetCurrent(), 0);
    for (int location = 0; location <= 0xFFFF; ++location) {
        QCOMPARE(table.FindLocation(static_cast<quint16>(location)), 0);
    }
}

void TmcTableTest::workedExample_data() {
    QTest::addColumn<int>("groupsApplied");
    QTest::addColumn<TmcMessage>("place1");
    QTest::addColumn<TmcMessage>("place2");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");

    const TmcMessage none;
    QTest::newRow("single-group message adds place 1")
        << 1 << TmcMessage{12345, 1, 1, 101, 0, 0} << none << 1 << 1;
    QTest::newRow("label 2 sets the length")
        << 2 << TmcMessage{12345, 1, 1, 101, 0, 10} << none << 1 << 1;
    QTest::newRow("label 9 sets the additional event")
        << 3 << TmcMessage{12345, 1, 1, 101, 1373, 10} << none << 1 << 1;
    QTest::newRow("same location again keeps event2 and length")
        << 4 << TmcMessage{12345, 1, 0, 101, 1373, 10} << none << 1 << 1;
    QTest::newRow("first group of a multi-group message adds place 2")
        << 5 << TmcMessage{12345, 1, 0, 101, 1373, 10} << TmcMessage{1, 1, 1, 101, 0, 0} << 2 << 2;
    QTest::newRow("tuning information changes nothing")
        << 6 << TmcMessage{12345, 1, 0, 101, 1373, 10} << TmcMessage{1, 1, 1, 101, 0, 0} << 2 << 2;
}

void TmcTableTest::workedExample() {
    QFETCH(int, groupsApplied);
    QFETCH(TmcMessage, place1);
    QFETCH(TmcMessage, place2);
    QFETCH(int, count);
    QFETCH(int, current);

    const QList<Group> example = {
        {0x8008, 0x4865, 0x3039}, {0x8000, 0x0250, 0x0000}, {0x8000, 0x09AB, 0xA000},
        {0x8008, 0x0865, 0x3039}, {0x8000, 0xC865, 0x0001}, {0x8010, 0x4865, 0x0002},
    };
    KelvoraDataFunctions table;
    Apply(table, example.first(groupsApplied));

    const QString difference1 = PlaceDifferences(table, 1, place1);
    QVERIFY2(difference1.isEmpty(), qPrintable(difference1));
    const QString difference2 = PlaceDifferences(table, 2, place2);
    QVERIFY2(difference2.isEmpty(), qPrintable(difference2));
    QCOMPARE(table.GetCount(), count);
    QCOMPARE(table.GetCurrent(), current);
}

void TmcTableTest::decodedFieldsAndTexts_data() {
    QTest::addColumn<QList<Group>>("groups");
    QTest::addColumn<TmcMessage>("want");
    QTest::addColumn<QStringList>("texts"); // location, direction, extent, event, event2, length

    QTest::newRow("location 0 is an ordinary key")
        << QList<Group>{SingleGroup(0, 0, 0, 0)} << TmcMessage{0, 0, 0, 0, 0, 0}
        << QStringList{"0", "+", "0", "0", "0", "0"};
    QTest::newRow("largest first-group fields")
        << QList<Group>{SingleGroup(65535, 1, 7, 2047)} << TmcMessage{65535, 7, 1, 2047, 0, 0}
        << QStringList{"65535", "-", "7", "2047", "0", "0"};
    QTest::newRow("largest subsequent-group fields")
        << QList<Group>{SingleGroup(7, 0, 0, 0), AdditionalEvent(2047), RouteLength(31)}
        << TmcMessage{7, 0, 0, 0, 2047, 31} << QStringList{"7", "+", "0", "0", "2047", "31"};
    QTest::newRow("event2 takes its low bits from block D")
        << QList<Group>{SingleGroup(7, 0, 0, 0), AdditionalEvent(0x0007)}
        << TmcMessage{7, 0, 0, 0, 7, 0} << QStringList{"7", "+", "0", "0", "7", "0"};
    QTest::newRow("diversion bit of a single-group message is not a field")
        << QList<Group>{{kSingle, 0xC865, 0x3039}} << TmcMessage{12345, 1, 1, 101, 0, 0}
        << QStringList{"12345", "-", "1", "101", "0", "0"};
    QTest::newRow("block B bits besides T and F are ignored")
        << QList<Group>{{0x87EF, 0x4865, 0x3039}, {0x87E7, 0x02F8, 0}}
        << TmcMessage{12345, 1, 1, 101, 0, 31} << QStringList{"12345", "-", "1", "101", "0", "31"};
    QTest::newRow("sequence bits of a subsequent group are ignored")
        << QList<Group>{{kMulti, kFirstGroupBit | 0x0865, 0x3039},
                        {kMulti, 0x79AB, 0xA000},
                        {kMulti, 0x72F8, 0x0000}}
        << TmcMessage{12345, 1, 0, 101, 1373, 31}
        << QStringList{"12345", "+", "1", "101", "1373", "31"};
    QTest::newRow("same message three times keeps one place")
        << QList<Group>{SingleGroup(300, 1, 2, 3), SingleGroup(300, 1, 2, 3),
                        SingleGroup(300, 1, 2, 3)}
        << TmcMessage{300, 2, 1, 3, 0, 0} << QStringList{"300", "-", "2", "3", "0", "0"};
    QTest::newRow("single-group message overwrites first-group fields only")
        << QList<Group>{SingleGroup(300, 1, 2, 3), AdditionalEvent(99), RouteLength(5),
                        SingleGroup(300, 0, 6, 1000)}
        << TmcMessage{300, 6, 0, 1000, 99, 5} << QStringList{"300", "+", "6", "1000", "99", "5"};
}

void TmcTableTest::decodedFieldsAndTexts() {
    QFETCH(QList<Group>, groups);
    QFETCH(TmcMessage, want);
    QFETCH(QStringList, texts);

    KelvoraDataFunctions table;
    Apply(table, groups);

    QCOMPARE(table.GetCount(), 1);
    QCOMPARE(table.GetCurrent(), 1);
    QCOMPARE(table.FindLocation(want.Location), 1);
    const QString difference = PlaceDifferences(table, 1, want);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(Texts(table, 1), texts);
}

void TmcTableTest::ignoredGroupsChangeNothing_data() {
    QTest::addColumn<Group>("group");

    // Each group would change the table if it were decoded as a message.
    QTest::newRow("T set, F set, new location") << Group{kTuning | 0x0008, 0x4865, 0x0002};
    QTest::newRow("T set, F set, held location") << Group{kTuning | 0x0008, 0x7FFF, 0x3039};
    QTest::newRow("T set, first group, new location") << Group{kTuning, 0xC865, 0x0002};
    QTest::newRow("T set, label 9") << Group{kTuning, 0x09FF, 0xE000};
    QTest::newRow("T set, label 2") << Group{kTuning, 0x02F8, 0x0000};
    QTest::newRow("T set, other block B bits set") << Group{0x87FF, 0xFFFF, 0xFFFF};
    for (const int label : {0, 1, 3, 8, 10, 14, 15}) {
        QTest::addRow("label %d", label)
            << Group{kMulti, static_cast<quint16>((label << 8) | 0xFF), 0xFFFF};
    }
}

void TmcTableTest::ignoredGroupsChangeNothing() {
    QFETCH(Group, group);

    const KelvoraDataFunctions before = HeldMessageTable();
    KelvoraDataFunctions table = before;
    table.DecodeTmcGroup(group.B, group.C, group.D);

    const QString difference = TableDifferences(table, before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TmcTableTest::subsequentGroupBeforeAnyFirstGroupStaysHidden() {
    const KelvoraDataFunctions empty;
    KelvoraDataFunctions table;
    Apply(table, {AdditionalEvent(2047), RouteLength(31)});

    const QString hidden = TableDifferences(table, empty, 1);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden));

    // The first message gets a place of its own, not the values left in place 0.
    Apply(table, {SingleGroup(42, 0, 3, 500)});
    QCOMPARE(table.GetCount(), 1);
    const QString added = PlaceDifferences(table, 1, {42, 3, 0, 500, 0, 0});
    QVERIFY2(added.isEmpty(), qPrintable(added));
}

void TmcTableTest::laterGroupsFollowTheLastFirstGroup() {
    constexpr quint16 kA = 1000;
    constexpr quint16 kB = 2000;
    KelvoraDataFunctions table;
    Apply(table, {{kMulti, kFirstGroupBit | 0x0865, kA},
                  SingleGroup(kB, 0, 2, 7),
                  AdditionalEvent(55),
                  RouteLength(4)});

    QCOMPARE(table.GetCurrent(), 2);
    QString difference = PlaceDifferences(table, 1, {kA, 1, 0, 101, 0, 0});
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    difference = PlaceDifferences(table, 2, {kB, 2, 0, 7, 55, 4});
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // A first group for a held location makes it current again.
    Apply(table, {{kMulti, kFirstGroupBit | 0x0865, kA}, RouteLength(9)});
    QCOMPARE(table.GetCount(), 2);
    QCOMPARE(table.GetCurrent(), 1);
    difference = PlaceDifferences(table, 1, {kA, 1, 0, 101, 0, 9});
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    difference = PlaceDifferences(table, 2, {kB, 2, 0, 7, 55, 4});
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TmcTableTest::findOrAddKeepsPlacesAndSubsequentFields() {
    KelvoraDataFunctions table;
    Apply(table, {SingleGroup(100, 0, 0, 0), AdditionalEvent(77), RouteLength(3)});

    QCOMPARE(table.FindOrAdd(200), 2);
    QCOMPARE(table.FindOrAdd(100), 1);
    QCOMPARE(table.GetCount(), 2);
    QCOMPARE(table.GetCurrent(), 1);
    QCOMPARE(table.FindLocation(100), 1);
    QCOMPARE(table.FindLocation(200), 2);
    QCOMPARE(table.Message(1).Event2, quint16{77});
    QCOMPARE(table.Message(1).Length, quint16{3});
    QCOMPARE(QString::fromStdString(table.Event2Text(2)), QStringLiteral("0"));
    QCOMPARE(QString::fromStdString(table.LengthText(2)), QStringLiteral("0"));
}

void TmcTableTest::fullTableAddsNothing() {
    constexpr int kMessagePlaces = KelvoraDataFunctions::kPlaces - 1;
    KelvoraDataFunctions table;
    for (int i = 1; i <= kMessagePlaces; ++i) {
        Apply(table, {SingleGroup(static_cast<quint16>(1000 + i), i % 2, i % 8, i)});
    }
    QCOMPARE(table.GetCount(), kMessagePlaces);
    QCOMPARE(table.GetCurrent(), kMessagePlaces);
    QCOMPARE(table.FindLocation(1000 + kMessagePlaces), kMessagePlaces);
    const KelvoraDataFunctions full = table;

    constexpr quint16 kNewLocation = 5;
    Apply(table, {SingleGroup(kNewLocation, 1, 7, 2047),
                  AdditionalEvent(2047),
                  RouteLength(31),
                  {kMulti, kFirstGroupBit | 0x7FFF, kNewLocation},
                  AdditionalEvent(1),
                  RouteLength(1)});
    QCOMPARE(table.GetCount(), kMessagePlaces);
    QCOMPARE(table.GetCurrent(), 0);
    QCOMPARE(table.FindLocation(kNewLocation), 0);
    QCOMPARE(table.FindOrAdd(kNewLocation), 0);
    const QString unchanged = PlacesDifferences(table, full, 1, kMessagePlaces);
    QVERIFY2(unchanged.isEmpty(), qPrintable(unchanged));

    // A held location is still updated, and its later groups reach it.
    Apply(table, {SingleGroup(1057, 1, 5, 1500), RouteLength(20)});
    QCOMPARE(table.GetCount(), kMessagePlaces);
    QCOMPARE(table.GetCurrent(), 57);
    const QString updated = PlaceDifferences(table, 57, {1057, 5, 1, 1500, 0, 20});
    QVERIFY2(updated.isEmpty(), qPrintable(updated));
    const QString others =
        PlacesDifferences(table, full, 1, 56) + PlacesDifferences(table, full, 58, kMessagePlaces);
    QVERIFY2(others.isEmpty(), qPrintable(others));
}

QTEST_APPLESS_MAIN(TmcTableTest)

#include "tst_tmc_table.moc"
