// The event properties that an event list's header columns give (ISO 14819-2 letters or
// words), and what stays unknown.
#include "event_list.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using kelvora::EventDirectionality;
using kelvora::EventDurationType;
using kelvora::EventList;
using kelvora::EventNature;
using kelvora::EventUrgency;
using kelvora::LoadNotes;

class TestTmcEventProperties : public QObject {
    Q_OBJECT

private slots:
    void columnsByName_data();
    void columnsByName();
};

void TestTmcEventProperties::columnsByName_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("updateClass");
    QTest::addColumn<int>("quantifierType"); // -1 unknown
    QTest::addColumn<int>("urgency");
    QTest::addColumn<int>("directionality");
    QTest::addColumn<int>("durationType");
    QTest::addColumn<int>("nature");

    QTest::newRow("letters") << QByteArray("Code;Text;N;Q;T;D;U;C\n201;accident;F;0;L;2;X;3\n") << 3
                             << 0 << int(EventUrgency::ExtremelyUrgent)
                             << int(EventDirectionality::BothDirections)
                             << int(EventDurationType::LongerLasting) << int(EventNature::Forecast);
    QTest::newRow("words in another order and case, blanks")
        << QByteArray("code\ttext\tUrgency\tupdateclass\tNATURE\n201\taccident\t\t3\tC\n") << 3
        << -1 << int(EventUrgency::Normal) << int(EventDirectionality::Unknown)
        << int(EventDurationType::Unknown) << int(EventNature::Cancellation);
    QTest::newRow("values outside the tables")
        << QByteArray("Code;Text;N;Q;T;D;U;C\n201;accident;Z;13;X;3;Y;40\n") << 0 << -1
        << int(EventUrgency::Unknown) << int(EventDirectionality::Unknown)
        << int(EventDurationType::Unknown) << int(EventNature::Unknown);
    QTest::newRow("no header") << QByteArray("201;accident;F;0;L;2;X;3\n") << 0 << -1
                               << int(EventUrgency::Unknown) << int(EventDirectionality::Unknown)
                               << int(EventDurationType::Unknown) << int(EventNature::Unknown);
    QTest::newRow("row shorter than the header")
        << QByteArray("Code;Text;N;Q;T;D;U;C\n201;accident;;2\n") << 0 << 2
        << int(EventUrgency::Unknown) << int(EventDirectionality::Unknown)
        << int(EventDurationType::Unknown) << int(EventNature::Information);
}

void TestTmcEventProperties::columnsByName() {
    QFETCH(QByteArray, list);
    QFETCH(int, updateClass);
    QFETCH(int, quantifierType);
    QFETCH(int, urgency);
    QFETCH(int, directionality);
    QFETCH(int, durationType);
    QFETCH(int, nature);
    QTemporaryDir dir;
    const std::string path = dir.filePath("events.txt").toStdString();
    std::ofstream(path) << list.toStdString();
    LoadNotes notes;
    const auto events = EventList::Load(path, notes);
    QVERIFY2(events, notes.error.c_str());
    QCOMPARE(*events->Text(201), std::string("accident"));
    const kelvora::EventProperties& got = events->Properties(201);
    QCOMPARE(int(got.updateClass), updateClass);
    QCOMPARE(got.quantifierType ? int(*got.quantifierType) : -1, quantifierType);
    QCOMPARE(int(got.urgency), urgency);
    QCOMPARE(int(got.directionality), directionality);
    QCOMPARE(int(got.durationType), durationType);
    QCOMPARE(int(got.nature), nature);
    QCOMPARE(events->Properties(202), kelvora::EventProperties{});
}

QTEST_APPLESS_MAIN(TestTmcEventProperties)
#include "tst_tmc_event_properties.moc"
