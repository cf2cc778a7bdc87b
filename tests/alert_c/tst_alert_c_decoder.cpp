// The ALERT-C decoder fed groups 8A written from ISO 14819-1: single-group messages, multi-group
// messages with their continuity index and group sequence identifier, the optional content's
// labels, and message management over time.
#include "decoder.h"
#include "tmc_groups.h"

#include <QTest>

#include <chrono>

using kelvora::EventList;
using kelvora::LoadNotes;
using kelvora::alertc::Decoder;
using kelvora::alertc::Message;
using kelvora::alertc::Outcome;
using kelvora::alertc::TimePoint;
using std::chrono::minutes;

namespace {

// Sample locations on the A 3 and events of SampleEvents, whose update classes are: 101 and 108
// level of service (1), 701 roadworks (11); 2047 cancels; 5 is not in the list.
constexpr std::uint16_t kLeverkusen = 12013;
// Where the tests put an unrelated message: being another location, it ends a message under
// assembly without replacing it.
constexpr std::uint16_t kOpladen = 12014;

// Writes the fields in decoded order as label:value, so length 4 and additional event 701 read
// "2:4 9:701"; a message without optional content gives an empty string.
QString FieldsText(const Message& message) {
    QStringList fields;
    for (std::size_t i = 0; i < message.fieldCount; ++i) {
        fields << QString("%1:%2")
                      .arg(static_cast<int>(message.fields[i].label))
                      .arg(message.fields[i].value);
    }
    return fields.join(' ');
}

std::vector<TmcGroup> FromHex(const QStringList& hex) {
    std::vector<TmcGroup> groups;
    for (const QString& group : hex) {
        groups.push_back(TmcGroupFromHex(group));
    }
    return groups;
}

// A four-group message whose fields run across the group boundaries: additional events 108
// and 701 (15 bits each), destination 12020 (20 bits) and length 4 (9 bits), 59 bits in three
// subsequent groups.
std::vector<TmcGroup> FourGroupMessage() {
    // With 28 bits to a group, bits 0 to 14 are event 108, 15 to 29 event 701, 30 to 49 the
    // destination and 50 to 58 the length. The second group therefore ends 13 bits into event 701
    // and the third 6 bits into the length; the assembly rows that lose a group depend on these
    // cuts.
    return MultiGroup(3, kLeverkusen, true, 1, 101, {{9, 108}, {9, 701}, {11, 12020}, {2, 4}});
}

} // namespace

// Qt Test calls a slot once for each row its _data slot adds, and QFETCH finds the values by
// column name and type, so both must change together. Every test builds its own Decoder, so
// neither rows nor tests depend on the order they run in.
class TestAlertCDecoder : public QObject {
    Q_OBJECT

private slots:
    void optionalContent_data();
    void optionalContent();
    void assembly_data();
    void assembly();
    void replacementAndCancellation();
    void withoutEventListOnlyTheSameEventReplaces();
    void incompleteRepetitionKeepsTheWholeMessage();
    void expiry_data();
    void expiry();
    void expiresWhenNotRepeated();
    void encryptedService();
};

// The rows vary the optional content only. Each must keep location 12013, negative direction,
// extent 1 and event 101 in its first group, since optionalContent() checks these for every row.
void TestAlertCDecoder::optionalContent_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("fields");

    // First group: CI 3, C bit 15 (first group), direction negative, extent 1, event 101;
    // location 12013.
    const QString first = "8403 C865 2EED";
    // Second group, SG set, GSI 0: 0010 00100 (length 4), 1001 01010111101 (additional event
    // 701), then zeros: C bits 11..0 0010 0010 0100, D 1010 1011 1101 0000.
    QTest::newRow("length and additional event")
        << QStringList{first, "8403 4224 ABD0"} << "2:4 9:701";
    // 0010 00001 twice, then label 10 whose 16 bits do not fit in the 6 left.
    QTest::newRow("field longer than the bits left")
        << QStringList{first, "8403 4209 0680"} << "2:1 2:1";
    // After 1111 come the bits 0010 00100, which would read as length 4; the empty result shows
    // that nothing behind label 15 is read.
    QTest::newRow("label 15 ends the content") << QStringList{first, "8403 4F22 4000"} << "";
    // 0010 01000 is length 8, and 19 zero bits remain. Read on as label 0 with its 3-bit value,
    // they would add "0:0" twice.
    QTest::newRow("zeros after the last field end it")
        << QStringList{first, "8403 4240 0000"} << "2:8";
    // 0001 101 (control code 5), 1110 (separator), 0110 00000111 (supplementary 7): 23 bits,
    // C bits 11..0 0001 1011 1100, D 1100 0000 1110 0000.
    QTest::newRow("control code, separator, supplementary information")
        << QStringList{first, "8403 41BC C0E0"} << "1:5 14:0 6:7";

    QStringList across;
    for (const TmcGroup& group : FourGroupMessage()) {
        // The padding to four digits matters: the last group is "8403 0800 0000", and without the
        // zeros TmcGroupFromHex() would not get its six bytes.
        across << QString("%1 %2 %3")
                      .arg(group.b, 4, 16, QChar('0'))
                      .arg(group.c, 4, 16, QChar('0'))
                      .arg(group.d, 4, 16, QChar('0'));
    }
    QTest::newRow("fields across three groups") << across << "9:108 9:701 11:12020 2:4";
}

// Sends one whole message and nothing after it, so it also shows that the group with identifier 0
// stores the message at once. Reading the fields needs no event list.
void TestAlertCDecoder::optionalContent() {
    QFETCH(QStringList, groups);
    QFETCH(QString, fields);
    Decoder decoder;
    Feed(decoder, FromHex(groups));

    QCOMPARE(decoder.Messages().size(), std::size_t{1});
    const Message& message = decoder.Messages()[0].message;
    QCOMPARE(message.location, kLeverkusen);
    QVERIFY(message.negative);
    QCOMPARE(message.extent, 1);
    QCOMPARE(message.event, 101);
    QVERIFY(message.complete);
    QCOMPARE(FieldsText(message), fields);
}

// The digits are indexes into FourGroupMessage(): 0 is the first group, and 1 to 3 carry the group
// sequence identifiers 2, 1 and 0. The expected number of groups comes from the second group, the
// one with SG set: 2 still to follow, plus itself and the first, make 4.
void TestAlertCDecoder::assembly_data() {
    QTest::addColumn<QString>("order"); // groups of FourGroupMessage() in the order sent
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("received");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("repeated");
    QTest::addColumn<int>("outOfOrder");
    QTest::addColumn<int>("orphans");
    QTest::addColumn<int>("lost");

    const QString all = "9:108 9:701 11:12020 2:4";
    QTest::newRow("in order") << "0 1 2 3" << true << true << 4 << 4 << all << 0 << 0 << 0 << 0;
    // The last group comes once, hence three repetitions and not four; none of them adds to the
    // groups received.
    QTest::newRow("every group twice")
        << "0 0 1 1 2 2 3" << true << true << 4 << 4 << all << 3 << 0 << 0 << 0;
    // Content is placed by identifier, not by arrival: the fields equal those of the row in order,
    // and only the out-of-order count shows the swap.
    QTest::newRow("third before second")
        << "0 2 1 3" << true << true << 4 << 4 << all << 0 << 1 << 0 << 0;
    // Identifier 0 closes the message with three of four groups. The third, arriving afterwards,
    // finds no message to join, so it counts both as lost and as an orphan.
    QTest::newRow("second after third")
        << "0 1 3 2" << true << false << 3 << 4 << "9:108" << 0 << 0 << 1 << 1;
    // The content of the second group alone holds the first event; the second event runs on
    // into the lost third group.
    QTest::newRow("third lost") << "0 1 3" << true << false << 3 << 4 << "9:108" << 0 << 0 << 0
                                << 1;
    // The second and third groups hold 56 bits. Three fields take 50 of them, and the 6 left are
    // too few for the 9 of the length field.
    QTest::newRow("last lost, next message ends it")
        << "0 1 2" << true << false << 3 << 4 << "9:108 9:701 11:12020" << 0 << 0 << 0 << 1;
    // The three groups count as received, but the content starts in the missing one, so no field
    // can be told from the bits that follow.
    QTest::newRow("second lost: length unknown")
        << "0 2 3" << true << false << 3 << 0 << "" << 0 << 2 << 0 << 1;
    // assembly() compares the columns from complete to fields only for a stored message, so this
    // row is judged by the size of the list and the counters.
    QTest::newRow("first lost: nothing to place")
        << "1 2 3" << false << false << 0 << 0 << "" << 0 << 0 << 3 << 0;
}

// Sends the groups the row names, then a single-group message at another location. That one ends
// the message whose last group is lost, and it is stored itself, which is why the list is expected
// to hold one more than the message under test.
void TestAlertCDecoder::assembly() {
    QFETCH(QString, order);
    QFETCH(bool, stored);
    QFETCH(bool, complete);
    QFETCH(int, received);
    QFETCH(int, expected);
    QFETCH(QString, fields);
    QFETCH(int, repeated);
    QFETCH(int, outOfOrder);
    QFETCH(int, orphans);
    QFETCH(int, lost);
    const std::vector<TmcGroup> message = FourGroupMessage();
    std::vector<TmcGroup> sent;
    for (const QString& index : order.split(' ')) {
        sent.push_back(message[index.toUInt()]);
    }
    // The next message, at another location, begins.
    sent.push_back(SingleGroup(kOpladen, false, 0, 401, 0));
    Decoder decoder;
    Feed(decoder, sent);

    QCOMPARE(decoder.Messages().size(), std::size_t{stored ? 2U : 1U});
    if (stored) {
        const Message& got = decoder.Messages()[0].message;
        QVERIFY(got.multiGroup);
        QCOMPARE(got.continuityIndex, 3);
        QCOMPARE(got.event, 101);
        QCOMPARE(got.complete, complete);
        QCOMPARE(static_cast<int>(got.groupsReceived), received);
        QCOMPARE(static_cast<int>(got.groupsExpected), expected);
        QCOMPARE(FieldsText(got), fields);
    }
    const auto& counts = decoder.Counts();
    QCOMPARE(counts.repeatedGroups, std::uint64_t(repeated));
    QCOMPARE(counts.outOfOrderGroups, std::uint64_t(outOfOrder));
    QCOMPARE(counts.orphanGroups, std::uint64_t(orphans));
    QCOMPARE(counts.lostGroups, std::uint64_t(lost));
    // These two counters leave out the closing single-group message, so their sum is 1 or 0 while
    // the list holds 2 or 1.
    QCOMPARE(counts.completeMessages + counts.incompleteMessages, std::uint64_t(stored ? 1 : 0));
}

// Takes one decoder through repetition, replacement and cancellation. The steps build on each
// other: later checks count on the messages and the history that earlier ones left.
void TestAlertCDecoder::replacementAndCancellation() {
    const SampleEvents events;
    Decoder decoder;
    decoder.SetEventList(events.Get());
    TimePoint at = Feed(decoder, {SingleGroup(kLeverkusen, false, 1, 101, 3),
                                  SingleGroup(kLeverkusen, false, 1, 101, 3)});
    QCOMPARE(decoder.Messages().size(), std::size_t{1});
    QCOMPARE(decoder.Messages()[0].receptions, 2U);
    QCOMPARE(decoder.HistorySize(), std::size_t{0});

    // Level of service again: queuing traffic replaces stationary traffic. Roadworks and the
    // other direction are other subjects.
    at = Feed(decoder,
              {SingleGroup(kLeverkusen, false, 2, 108, 3),
               SingleGroup(kLeverkusen, false, 0, 701, 5),
               SingleGroup(kLeverkusen, true, 1, 101, 3)},
              at + minutes{1});
    QCOMPARE(decoder.Messages().size(), std::size_t{3});
    QCOMPARE(decoder.HistorySize(), std::size_t{1});
    QCOMPARE(decoder.History(0).outcome, Outcome::Replaced);
    QCOMPARE(decoder.History(0).old.event, 101);
    QCOMPARE(decoder.History(0).by.event, 108);
    // The replacement is a new entry, so its receptions start at 1 instead of going on from 2.
    QCOMPARE(decoder.Messages()[0].receptions, 1U);

    // The cancellation event, without an update class of its own, cancels every message of its
    // location and direction, and is not stored itself.
    Feed(decoder, {SingleGroup(kLeverkusen, false, 0, 2047, 0)}, at + minutes{1});
    QCOMPARE(decoder.Messages().size(), std::size_t{1});
    QCOMPARE(decoder.Messages()[0].message.negative, true);
    // One cancelling group adds a record for each message it removes: 1 replacement and 2
    // cancellations make 3. New records go to the end, so the replacement stays at index 0.
    QCOMPARE(decoder.HistorySize(), std::size_t{3});
    QCOMPARE(decoder.History(1).outcome, Outcome::Cancelled);
    QCOMPARE(decoder.History(2).outcome, Outcome::Cancelled);
    QCOMPARE(decoder.History(1).by.event, 2047);
    QCOMPARE(decoder.Counts().cancelled, 2U);
    QCOMPARE(decoder.Counts().replaced, 1U);
}

// Without a list the decoder knows neither update classes nor which events cancel. So 108 leaves
// 101 standing and gives way only to the next 108, and 2047 is stored like any other event: 4
// messages less 1 replaced make 3.
void TestAlertCDecoder::withoutEventListOnlyTheSameEventReplaces() {
    Decoder decoder;
    Feed(decoder,
         {SingleGroup(kLeverkusen, false, 1, 101, 3), SingleGroup(kLeverkusen, false, 2, 108, 3),
          SingleGroup(kLeverkusen, false, 3, 108, 3), SingleGroup(kLeverkusen, false, 0, 2047, 0)});
    QCOMPARE(decoder.Messages().size(), std::size_t{3}); // 101, 108 (extent 3), and 2047
    QCOMPARE(decoder.Messages()[1].message.extent, 3);
    QCOMPARE(decoder.Counts().replaced, 1U);
    QCOMPARE(decoder.Counts().cancelled, 0U);
}

void TestAlertCDecoder::incompleteRepetitionKeepsTheWholeMessage() {
    const SampleEvents events;
    Decoder decoder;
    decoder.SetEventList(events.Get());
    const std::vector<TmcGroup> whole = FourGroupMessage();
    std::vector<TmcGroup> sent = whole;
    sent.insert(sent.end(), whole.begin(), whole.end() - 1); // the repetition's last group lost
    // The repetition lacks its group with identifier 0 and would stay open; this message at
    // another location closes it before the checks.
    sent.push_back(SingleGroup(kOpladen, false, 0, 401, 0));
    Feed(decoder, sent);

    QCOMPARE(decoder.Messages().size(), std::size_t{2});
    const auto& stored = decoder.Messages()[0];
    // The cut repetition holds only 9:108 9:701 11:12020. It counts as a reception, but its
    // content does not take the place of the whole one.
    QVERIFY(stored.message.complete);
    QCOMPARE(FieldsText(stored.message), QString("9:108 9:701 11:12020 2:4"));
    QCOMPARE(stored.receptions, 2U);

    // A whole message with other content for the same subject replaces it.
    Feed(decoder, MultiGroup(4, kLeverkusen, true, 1, 101, {{2, 9}}), TimePoint{} + minutes{1});
    QCOMPARE(decoder.Messages().size(), std::size_t{2});
    // The old entry is gone and the new one stands behind the message at kOpladen, hence index 1.
    // Event, direction and extent are unchanged; the other optional content makes this a
    // replacement and not a repetition.
    QCOMPARE(FieldsText(decoder.Messages()[1].message), QString("2:9"));
    QCOMPARE(decoder.History(0).outcome, Outcome::Replaced);
}

// The same code means different spans for the two kinds of event: 2 is half an hour for 101 (see
// expiresWhenNotRepeated()) but until midnight for 701. Codes that end at midnight need the local
// time.
void TestAlertCDecoder::expiry_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("localTime"); // empty: unknown
    QTest::addColumn<int>("minutesLeft");   // -1: unknown

    // ISO 14819-1 persistence for dynamic (101) and longer-lasting (701) events.
    QTest::newRow("dynamic, no duration: 15 min") << 101 << 0 << "" << 15;
    QTest::newRow("dynamic, 1 h") << 101 << 3 << "" << 60;
    QTest::newRow("dynamic, 4 h") << 101 << 6 << "" << 240;
    QTest::newRow("dynamic, until midnight") << 101 << 7 << "22:30" << 90;
    QTest::newRow("dynamic, until midnight, local time unknown") << 101 << 7 << "" << -1;
    QTest::newRow("longer lasting, no duration: 1 h") << 701 << 0 << "" << 60;
    QTest::newRow("longer lasting, 2 h") << 701 << 1 << "" << 120;
    QTest::newRow("longer lasting, until midnight") << 701 << 2 << "23:00" << 60;
    // One hour to the coming midnight and a full day after it: 60 + 1440 = 1500 minutes.
    QTest::newRow("longer lasting, next midnight") << 701 << 5 << "23:00" << 60 + 24 * 60;
    // A duration code alone gives no deadline, because its meaning depends on the kind of event,
    // which the list tells.
    QTest::newRow("event not in the list") << 5 << 3 << "" << -1;
}

void TestAlertCDecoder::expiry() {
    QFETCH(int, event);
    QFETCH(int, duration);
    QFETCH(QString, localTime);
    QFETCH(int, minutesLeft);
    const SampleEvents events;
    Decoder decoder;
    decoder.SetEventList(events.Get());
    std::optional<std::chrono::local_seconds> local;
    if (!localTime.isEmpty()) {
        const QTime time = QTime::fromString(localTime, "HH:mm");
        // The rows give only a time of day, so the date is arbitrary: 22:30 is 81000 s into the
        // day, which leaves 5400 s, or 90 minutes, to midnight.
        local = std::chrono::local_days{std::chrono::year{2024} / 3 / 10} +
                std::chrono::seconds{time.msecsSinceStartOfDay() / 1000};
    }
    // This clock has no relation to the local time. The decoder has to carry the span left until
    // local midnight over to it, so the check measures from `at`.
    const TimePoint at = TimePoint{} + std::chrono::hours{5};
    const TmcGroup group = SingleGroup(kLeverkusen, false, 0, static_cast<std::uint16_t>(event),
                                       static_cast<std::uint8_t>(duration));
    decoder.Feed(group.b, group.c, group.d, at, local);

    const auto& expiresAt = decoder.Messages()[0].expiresAt;
    // A row with -1 expects a stored message without a deadline.
    QCOMPARE(expiresAt.has_value(), minutesLeft >= 0);
    if (expiresAt) {
        QCOMPARE(std::chrono::duration_cast<minutes>(*expiresAt - at).count(), minutesLeft);
    }
}

// Persistence runs from the last reception: 20 + 30 = 50 minutes. The message is still there at 49
// and goes at exactly 50; counted from the first reception it would have gone at 30.
void TestAlertCDecoder::expiresWhenNotRepeated() {
    const SampleEvents events;
    Decoder decoder;
    decoder.SetEventList(events.Get());
    const TimePoint start{};
    Feed(decoder, {SingleGroup(kLeverkusen, false, 0, 101, 2)}, start); // 30 min
    Feed(decoder, {SingleGroup(kLeverkusen, false, 0, 101, 2)}, start + minutes{20});

    QVERIFY(!decoder.Expire(start + minutes{49}));
    QCOMPARE(decoder.Messages().size(), std::size_t{1});
    QVERIFY(decoder.Expire(start + minutes{50}));
    QCOMPARE(decoder.Messages().size(), std::size_t{0});
    QCOMPARE(decoder.History(0).outcome, Outcome::Expired);
    QCOMPARE(decoder.History(0).at, start + minutes{50});
    QCOMPARE(decoder.Counts().expired, 1U);
}

// Location table number 0 marks the service as encrypted, and each message keeps the mark it was
// received under. The second group has the same code and event under table 1; if codes alone were
// compared, it would not add a second message.
void TestAlertCDecoder::encryptedService() {
    Decoder decoder;
    decoder.SetLocationTableNumber(0);
    Feed(decoder, {SingleGroup(0x1234, false, 0, 101, 0)});
    QVERIFY(decoder.Encrypted());
    QVERIFY(decoder.Messages()[0].message.encrypted);
    decoder.SetLocationTableNumber(1);
    Feed(decoder, {SingleGroup(0x1234, false, 0, 101, 0)}, TimePoint{} + minutes{1});
    // The same code in the clear is another location.
    QCOMPARE(decoder.Messages().size(), std::size_t{2});
}

// No application object is created: the tests call the decoder directly and hand it their own
// times, so they need no event loop.
QTEST_APPLESS_MAIN(TestAlertCDecoder)
#include "tst_alert_c_decoder.moc"
