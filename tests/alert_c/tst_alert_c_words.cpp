// ALERT-C messages in words: the quantifiers and times of ISO 14819-1, and a whole message
// with its labels, worded with the sample event list and location table.
#include "message_words.h"
#include "tmc_groups.h"

#include <QTest>

using kelvora::EventList;
using kelvora::LoadNotes;
using kelvora::LocationTable;
using kelvora::alertc::Decoder;
using kelvora::alertc::DescribeMessage;
using kelvora::alertc::MessageDescription;

namespace {
// KELVORA_SAMPLE_DIR has to be defined by the build as a string literal, because QStringLiteral
// does not accept a runtime value.
const QString kSample = QStringLiteral(KELVORA_SAMPLE_DIR);
} // namespace

// Qt Test pairs a test slot with the slot of the same name plus _data, so renaming one of a pair
// means renaming the other as well.
class TestAlertCWords : public QObject {
    Q_OBJECT

private slots:
    void quantifiers_data();
    void quantifiers();
    void times_data();
    void times();
    void multiGroupMessageInWords();
    void withoutListsEverythingUnknownSaysSo();
};

void TestAlertCWords::quantifiers_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("words");

    QTest::newRow("small number") << 0 << 5 << "5";
    // Small numbers run in ones up to 28 and then in twos: 28 + (29 - 28) * 2 = 30.
    QTest::newRow("small number above 28") << 0 << 29 << "30";
    // A 5-bit field cannot hold 32, so 0 stands for it: 28 + (32 - 28) * 2 = 36.
    QTest::newRow("small number 0 is 32, the last step") << 0 << 0 << "36";
    QTest::newRow("number in tens") << 1 << 5 << "10";
    // The tens end with 100 at value 14; from there the steps are 50, so 15 gives 150.
    QTest::newRow("number in fifties") << 1 << 15 << "150";
    QTest::newRow("less than metres") << 2 << 10 << "less than 100 metres";
    QTest::newRow("percent") << 3 << 4 << "20 %";
    QTest::newRow("speed") << 4 << 4 << "of up to 20 km/h";
    QTest::newRow("minutes") << 5 << 3 << "of up to 15 minutes";
    // Values up to 10 count in steps of 5 minutes; after that whole hours follow, so 12 - 10 = 2
    // hours.
    QTest::newRow("hours") << 5 << 12 << "of up to 2 hours";
    // The scale is shifted by 51 to reach below zero: 41 - 51 = -10.
    QTest::newRow("temperature") << 6 << 41 << "-10 degrees Celsius";
    // Ten-minute steps that start with 1 at 00:00: (52 - 1) * 10 = 510 minutes, which is 08:30.
    QTest::newRow("time of day") << 7 << 52 << "08:30";
    // Tenths of a tonne up to value 100 (10.0 t), then halves: 10 + 2 * 0.5 = 11.0.
    QTest::newRow("tonnes in halves above 10") << 8 << 102 << "11.0 tonnes";
    QTest::newRow("metres in tenths") << 9 << 38 << "3.8 metres";
    QTest::newRow("millimetres") << 10 << 7 << "of up to 7 millimetres";
    // Counted in 0.1 MHz from 87.5 MHz: 87.5 + 10.5 = 98.0.
    QTest::newRow("FM frequency") << 11 << 105 << "98.0 MHz";
    // Values 1 to 15 are the long-wave channels, so 16 is the first medium-wave one.
    QTest::newRow("MF frequency") << 12 << 16 << "531 kHz";
}

void TestAlertCWords::quantifiers() {
    QFETCH(int, type);
    QFETCH(int, value);
    QFETCH(QString, words);
    QCOMPARE(QString::fromStdString(kelvora::alertc::QuantifierWords(
                 static_cast<std::uint8_t>(type), static_cast<std::uint16_t>(value))),
             words);
}

void TestAlertCWords::times_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("words");
    // ISO 14819-1 start and stop times: quarter hours, then hours of the coming days, days of
    // the month, and the middle and end of each month.
    QTest::newRow("first quarter hour") << 0 << "00:00";
    // 95 * 15 minutes = 1425 minutes, a quarter hour before midnight.
    QTest::newRow("last quarter hour") << 95 << "23:45";
    QTest::newRow("hour today") << 110 << "14:00";
    // Hours are counted from code 96: 152 - 96 = 56 hours = 2 * 24 + 8.
    QTest::newRow("hour in two days") << 152 << "after 2 days at 08:00";
    // Code 201 is the first day, so 212 - 200 = 12.
    QTest::newRow("day of the month") << 212 << "day 12 of the month";
    QTest::newRow("mid-month") << 232 << "mid-January";
    // From 232 on, two codes belong to a month, middle then end: 237 - 232 = 5, which is the third
    // pair's second code.
    QTest::newRow("end of month") << 237 << "end of March";
    QTest::newRow("beyond December") << 256 << "time code 256";
}

void TestAlertCWords::times() {
    QFETCH(int, value);
    QFETCH(QString, words);
    // The code needs 16 bits here: cut to a byte, 256 would become 0 and read as "00:00".
    QCOMPARE(QString::fromStdString(kelvora::alertc::TimeWords(static_cast<std::uint16_t>(value))),
             words);
}

void TestAlertCWords::multiGroupMessageInWords() {
    const SampleEvents sample;
    const EventList* events = sample.Get();
    LoadNotes notes;
    const auto locations = LocationTable::Load((kSample + "/locations").toStdString(), notes);
    // The table is dereferenced further down, so a failed load must end the test here.
    QVERIFY(locations);
    Decoder decoder;
    decoder.SetEventList(events);
    // Queuing traffic with a 5-bit quantifier (type 4, speed), duration 4 (2 h), control code 0
    // (urgency up), length 4 km, stop time 16:00, a second event and a diversion.
    Feed(decoder, MultiGroup(2, 12013, true, 1, 2,
                             {{4, 4}, {0, 4}, {1, 0}, {2, 4}, {8, 64}, {9, 701}, {10, 12020}}));

    QCOMPARE(decoder.Messages().size(), std::size_t{1});
    const MessageDescription words =
        DescribeMessage(decoder.Messages()[0].message, {events, &*locations});
    QCOMPARE(QString::fromStdString(words.events),
             QString("queuing traffic (with average speeds of up to 20 km/h), roadworks"));
    QCOMPARE(QString::fromStdString(words.duration), QString("for 2 hours"));
    QCOMPARE(QString::fromStdString(words.persistence), QString("2 hours"));
    QCOMPARE(QString::fromStdString(words.urgency), QString("urgent"));
    QCOMPARE(QString::fromStdString(words.directionality), QString("one direction"));
    QCOMPARE(QString::fromStdString(words.updateClass), QString("level of service (1)"));
    QCOMPARE(QString::fromStdString(words.groups), QString("4 of 4 groups"));
    const QStringList details = [&] {
        QStringList list;
        for (const std::string& detail : words.details) {
            list << QString::fromStdString(detail);
        }
        return list;
    }();
    // The details keep the order in which the labels were sent. Stop time 64 is in quarter hours,
    // 64 / 4 = 16:00. Quantifier, duration and second event are missing here because they go into
    // the other fields.
    QCOMPARE(details, QStringList({"urgency raised by one level", "length 4 km", "until 16:00",
                                   "diversion via Kreuz Breitscheid"}));
    QVERIFY2(QString::fromStdString(words.sentence).startsWith("A 3 "), words.sentence.c_str());
}

void TestAlertCWords::withoutListsEverythingUnknownSaysSo() {
    Decoder decoder;
    // Table number 0 marks encrypted locations in ALERT-C, hence the "encrypted location" expected
    // below.
    decoder.SetLocationTableNumber(0);
    // A quantifier for an event whose type no list gives, and a single group with duration 3.
    Feed(decoder, MultiGroup(1, 4660, false, 2, 2, {{4, 4}}));
    const MessageDescription words = DescribeMessage(decoder.Messages()[0].message, {});
    QCOMPARE(QString::fromStdString(words.location),
             QString("encrypted location 4660, direction +, extent 2"));
    // Without an event list the quantifier's type is unknown, so its raw value is shown instead of
    // a speed.
    QCOMPARE(QString::fromStdString(words.events), QString("event 2 (quantifier 4)"));
    QCOMPARE(QString::fromStdString(words.updateClass), QString("unknown"));
    QCOMPARE(QString::fromStdString(words.urgency), QString("unknown"));
    QCOMPARE(QString::fromStdString(words.persistence),
             QString("unknown (the event list gives no duration type)"));
    // The same decoder is fed again; its first message stays in place, so the new one is at index
    // 1.
    Feed(decoder, {SingleGroup(4660, false, 0, 101, 3)});
    QCOMPARE(QString::fromStdString(DescribeMessage(decoder.Messages()[1].message, {}).duration),
             QString("duration code 3 (duration type unknown)"));
}

QTEST_APPLESS_MAIN(TestAlertCWords)
#include "tst_alert_c_words.moc"
