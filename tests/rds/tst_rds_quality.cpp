/*
 * Feeds ReceptionQuality groups at chosen times and compares its measurements with values worked
 * out by hand: the share of the groups sent, the time until PS and RadioText are complete, and the
 * counts of repeated and out-of-order segments. Small builders write each group as hexadecimal
 * text; Receiver parses it and hands it to the model first and then to the quality. The completion
 * and sequence tests describe a reception as a list of events that Play() spaces evenly, while the
 * share test runs its own loop because its interval varies. Each table row starts with a fresh
 * Receiver.
 */
#include "rds_groups.h"
#include "reception_quality.h"

#include <QStringList>
#include <QTest>

#include <chrono>
#include <cmath>
#include <optional>

using kelvora::rds::kGroupsSentPerSecond;
using kelvora::rds::Model;
using kelvora::rds::ReceptionQuality;
using kelvora::rds::TimePoint;

namespace {

QString Hex(std::uint16_t pi, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    // The padding to four digits matters: GroupFromHex() ignores the spaces, so a block 0558
    // written as 558 would shift the digits of the blocks before it.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(pi, 4, 16, QLatin1Char('0'))
        .arg(b, 4, 16, QLatin1Char('0'))
        .arg(c, 4, 16, QLatin1Char('0'))
        .arg(d, 4, 16, QLatin1Char('0'));
}

// Two characters of a segment as one block, the first in the high byte.
std::uint16_t Chars(const char* text, int at) {
    // There is no check for the end of the text: it must hold at least at + 2 characters. The
    // casts keep a character above 0x7F from spilling its sign into the high byte.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[at]) << 8 |
                                      static_cast<std::uint8_t>(text[at + 1]));
}

// Groups of PI D391 with TP and PTY 10 (IEC 62106 block B bits 10 and 9..5).
// 0A segment of the PS "EINSLIVE", TA and music set, AF codes only fillers.
QString Ps(int segment) {
    // 0x0558 is 1 << 10 | 10 << 5 | 0x18, which leaves bits 1..0 for the segment, 0 to 3. Ps(1)
    // gives "d391 0559 cdcd 4e53", with "NS" in the last block.
    return Hex(0xD391, static_cast<std::uint16_t>(0x0558 | segment), 0xCDCD,
               Chars("EINSLIVE", segment * 2));
}

// 2A segment with the A/B flag in bit 4 of block B; four characters.
QString Text2A(int segment, const char* text, bool abFlag = false) {
    // Bits 3..0 take the segment, 0 to 15. Segment 1 of "o\r  " with the flag set has block B
    // 0x2551.
    return Hex(0xD391, static_cast<std::uint16_t>(0x2540 | (abFlag ? 0x10 : 0) | segment),
               Chars(text, 0), Chars(text, 2));
}

// 2B segment, block C repeating the PI code; two characters.
QString Text2B(int segment, const char* text) {
    return Hex(0xD391, static_cast<std::uint16_t>(0x2D40 | segment), 0xD391, Chars(text, 0));
}

// A TMC group 8A.
const QString kTmc = QStringLiteral("D391 8548 0C65 3039");

// 0B segment of another station, PI D392 (PTY 3, no TP): PS "WDR 2".
QString OtherPs(int segment) {
    // 0x0860 is version B in bit 11 and 3 << 5. The name is padded to eight characters so that
    // segment 3 still lies inside it.
    return Hex(0xD392, static_cast<std::uint16_t>(0x0860 | segment), 0xD392,
               Chars("WDR 2   ", segment * 2));
}

// Not the clock's epoch: a time measured from a default TimePoint would come out 123457 ms too
// long.
const TimePoint kStart = TimePoint{} + std::chrono::milliseconds{123457};

// The model and the quality fed as the receiver's status feeds them.
struct Receiver {
    Model model;
    ReceptionQuality quality;

    void Feed(const QString& hex, TimePoint at) {
        const kelvora::rds::Group group = GroupFromHex(hex);
        // The model comes first, because the quality is handed the model as it stands after this
        // group.
        model.Feed(group, at);
        quality.Feed(group, model, at);
    }

    void TunerChanged(TimePoint at) {
        model.TunerChanged(at);
        quality.TunerChanged();
    }

    // Each event kGroupInterval after the one before, from kStart: a group, or "tune" for a
    // tuner change. Returns the last event's time.
    TimePoint Play(const QStringList& events) {
        TimePoint at = kStart;
        for (const QString& event : events) {
            // Must be caught before Feed(), since GroupFromHex() ends the program on text that is
            // not eight bytes. A tuner change takes up an interval of its own.
            if (event == QLatin1String("tune"))
                TunerChanged(at);
            else
                Feed(event, at);
            at += kGroupInterval;
        }
        // The loop has already stepped one interval past the last event.
        return at - kGroupInterval;
    }
};

int MillisecondsOr(const std::optional<std::chrono::milliseconds>& time) {
    return time ? static_cast<int>(time->count()) : -1;
}

} // namespace

class TestRdsQuality : public QObject {
    Q_OBJECT

private slots:
    void sharesOfGroupsSent_data();
    void sharesOfGroupsSent();
    void completionTimes_data();
    void completionTimes();
    void repeatsAndSequence_data();
    void repeatsAndSequence();
};

// A station of PI D391 for `seconds`, a group every `intervalMs`; from the third group on every
// other group is of another PI code when `foreign` is set; a tuner change `retuneAt` seconds
// after the start (none when 0); the share asked `quietMs` after the last group.
void TestRdsQuality::sharesOfGroupsSent_data() {
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<double>("retuneAt");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<double>("share"); // -1: unknown

    // One group every 88 ms is about 11.36 a second; as a share of the rate sent this need not be
    // exactly 1.
    const double sent = 1000.0 / 88 / kGroupsSentPerSecond;
    QTest::newRow("every group sent") << 88 << 10.0 << false << 0.0 << 0 << sent;
    QTest::newRow("every other group lost") << 176 << 10.0 << false << 0.0 << 0 << sent / 2;
    QTest::newRow("another station's groups do not count")
        << 88 << 10.0 << true << 0.0 << 0 << sent / 2;
    QTest::newRow("less than five seconds of the station")
        << 88 << 4.9 << false << 0.0 << 0 << -1.0;
    // Silence after a long enough measurement is a known share of 0, not an unknown one.
    QTest::newRow("five seconds without a group") << 88 << 10.0 << false << 0.0 << 5000 << 0.0;
    // The last group comes at 9944 ms. A change due at 6 s takes effect with the group at 6072 ms,
    // leaving 3872 ms, too little for a share; one due at 4 s takes effect at 4048 ms and leaves
    // 5896 ms, which is enough.
    QTest::newRow("retuned four seconds ago") << 88 << 10.0 << false << 6.0 << 0 << -1.0;
    QTest::newRow("retuned six seconds ago") << 88 << 10.0 << false << 4.0 << 0 << sent;
}

void TestRdsQuality::sharesOfGroupsSent() {
    QFETCH(int, intervalMs);
    QFETCH(double, seconds);
    QFETCH(bool, foreign);
    QFETCH(double, retuneAt);
    QFETCH(int, quietMs);
    QFETCH(double, share);

    Receiver receiver;
    const auto interval = std::chrono::milliseconds{intervalMs};
    const auto end = kStart + std::chrono::milliseconds{static_cast<int>(seconds * 1000)};
    const auto retune = kStart + std::chrono::milliseconds{static_cast<int>(retuneAt * 1000)};
    // 0 means no tuner change, so it counts as done from the start.
    bool retuned = retuneAt == 0.0;
    TimePoint at = kStart;
    for (int index = 0; at <= end; ++index, at += interval) {
        if (!retuned && at >= retune) {
            receiver.TunerChanged(at);
            retuned = true;
        }
        // The first two groups are both of D391, since a PI code is taken once two groups in a row
        // carried it. After that the other station has only the odd indexes, never two in a row,
        // so it cannot take over.
        const bool other = foreign && index >= 2 && index % 2 == 1;
        receiver.Feed(other ? OtherPs(index % 4) : Ps(index % 4), at);
    }
    // The loop leaves `at` one interval past the last group fed.
    const TimePoint now = at - interval + std::chrono::milliseconds{quietMs};

    const std::optional<double> got = receiver.quality.Share(now);
    if (share < 0) {
        QVERIFY2(!got, qPrintable(QString::number(got.value_or(0))));
        return;
    }
    // A failed QVERIFY leaves the function, so *got below is read only when there is a value. The
    // 1e-9 leaves some tolerance where the expected share is 0.
    QVERIFY(got);
    // The window's ends fall between groups: within 3 %.
    QVERIFY2(std::abs(*got - share) <= 0.03 * share + 1e-9, qPrintable(QString::number(*got)));
    // Rate and share must be the same measurement in two units; an unknown rate becomes negative
    // and fails.
    QCOMPARE(receiver.quality.GroupsPerSecond(now).value_or(-1) / kGroupsSentPerSecond, *got);
}

// Groups kGroupInterval (88 ms) apart; the times in milliseconds, -1 while unknown.
void TestRdsQuality::completionTimes_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("psMs");
    QTest::addColumn<int>("textMs");

    QTest::newRow("PS in order, the first group confirming nothing yet")
        << QStringList{Ps(0), Ps(1), Ps(2), Ps(3)} << 264 << -1;
    // The missing segment 1 comes as the sixth event, 5 * 88 = 440 ms after the first; order and
    // other groups in between do not matter.
    QTest::newRow("PS out of order among other groups")
        << QStringList{Ps(2), Text2A(0, "Hall"), Ps(0), Ps(3), kTmc, Ps(1)} << 440 << -1;
    QTest::newRow("PS with a segment missing")
        << QStringList{Ps(0), Ps(1), Ps(3), Ps(1)} << -1 << -1;
    // Time runs from the other station's first group, at 264 ms, although its PI code is confirmed
    // only by the second: 528 - 264 = 264.
    QTest::newRow("another station starts over")
        << QStringList{Ps(0), Ps(1), Ps(2), OtherPs(0), OtherPs(1), OtherPs(2), OtherPs(3)} << 264
        << -1;
    QTest::newRow("another station, incomplete")
        << QStringList{Ps(0), Ps(1), Ps(2), Ps(3), OtherPs(0), OtherPs(1)} << -1 << -1;
    // Counted from the first group after the change, not from the change itself: 704 - 440 = 264,
    // where the change at 352 would give 352.
    QTest::newRow("retuned: the same station's PS anew")
        << QStringList{Ps(0), Ps(1), Ps(2), Ps(3), "tune", Ps(2), Ps(3), Ps(0), Ps(1)} << 264 << -1;
    QTest::newRow("retuned: a PS the model still knows is not complete")
        << QStringList{Ps(0), Ps(1), Ps(2), Ps(3), "tune", Ps(0), Ps(1)} << -1 << -1;
    QTest::newRow("RadioText ended by 0x0D in its second segment")
        << QStringList{Text2A(0, "Hall"), Text2A(1, "o\r  ")} << -1 << 88;
    // The end is known from segment 2, but segment 1 never came; receiving segment 0 again does
    // not make up for it.
    QTest::newRow("RadioText with a segment missing before its end")
        << QStringList{Text2A(0, "Hall"), Text2A(2, "o\r  "), Text2A(0, "Hall")} << -1 << -1;
    QStringList sixteen;
    for (int segment = 0; segment < 16; ++segment)
        sixteen << Text2A(segment, "abcd");
    QTest::newRow("RadioText without 0x0D: all 16 segments") << sixteen << -1 << 1320;
    QTest::newRow("RadioText without 0x0D: 15 segments") << sixteen.mid(0, 15) << -1 << -1;
    QStringList eight;
    for (int segment = 0; segment < 7; ++segment)
        eight << Text2B(segment, "ab");
    eight << Text2B(7, "c\r");
    QTest::newRow("2B RadioText of eight segments") << eight << -1 << 616;
    // Segments with the old flag do not count for the new text, yet the time still runs from the
    // station's first group: the new text is whole with the fourth event, at 3 * 88 = 264 ms.
    QTest::newRow("a new text before the old one was complete")
        << QStringList{Text2A(0, "Hall"), Text2A(1, "o wo"), Text2A(1, "s\r  ", true),
                       Text2A(0, "Neue", true)}
        << -1 << 264;
    QTest::newRow("retuned: a RadioText the model still holds is not complete")
        << QStringList{Text2A(0, "Hall"), Text2A(1, "o\r  "), "tune", Text2A(1, "o\r  "),
                       Text2A(1, "o\r  ")}
        << -1 << -1;
}

void TestRdsQuality::completionTimes() {
    QFETCH(QStringList, events);
    QFETCH(int, psMs);
    QFETCH(int, textMs);

    Receiver receiver;
    receiver.Play(events);

    QCOMPARE(MillisecondsOr(receiver.quality.PsTime()), psMs);
    QCOMPARE(MillisecondsOr(receiver.quality.RadioTextTime()), textMs);
}

void TestRdsQuality::repeatsAndSequence_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("outOfSequence");
    QTest::addColumn<int>("segments");

    QTest::newRow("PS round after round")
        << QStringList{Ps(0), Ps(1), Ps(2), Ps(3), Ps(0), Ps(1)} << 0 << 0 << 6;
    // The step from 1 to 3 counts once; from 3 to 0 is the normal wrap.
    QTest::newRow("a PS group lost") << QStringList{Ps(0), Ps(1), Ps(3), Ps(0)} << 0 << 1 << 4;
    // A repeat still counts as a segment, hence 3, but not as out of sequence.
    QTest::newRow("a group passed on twice") << QStringList{Ps(0), Ps(0), Ps(1)} << 1 << 0 << 3;
    QTest::newRow("the same group with another between")
        << QStringList{Ps(0), Ps(1), Ps(0)} << 0 << 1 << 3;
    // Repeated TMC groups are normal and count neither as repeats nor as segments.
    QTest::newRow("TMC groups twice in a row, as stations send them")
        << QStringList{kTmc, kTmc, Ps(0)} << 0 << 0 << 1;
    QTest::newRow("RadioText from segment 15 to 0")
        << QStringList{Text2A(14, "abcd"), Text2A(15, "abcd"), Text2A(0, "abcd"), Text2A(1, "abcd")}
        << 0 << 0 << 4;
    QTest::newRow("RadioText back to 0 after its end")
        << QStringList{Text2A(0, "Hall"), Text2A(1, "o\r  "), Text2A(0, "Hall"), Text2A(1, "o\r  "),
                       Text2A(0, "Hall")}
        << 0 << 0 << 5;
    // The first return to 0 follows the 0x0D in segment 2 and is in order. The second comes after
    // segment 1, before that end, and counts.
    QTest::newRow("RadioText back to 0 before its end")
        << QStringList{Text2A(0, "Hall"), Text2A(1, "o wo"), Text2A(2, "rld\r"),
                       Text2A(0, "Hall"), Text2A(1, "o wo"), Text2A(0, "Hall")}
        << 0 << 1 << 6;
    QTest::newRow("2B RadioText of eight segments back to 0")
        << QStringList{Text2B(5, "ab"), Text2B(6, "ab"), Text2B(7, "c\r"), Text2B(0, "ab"),
                       Text2B(1, "ab")}
        << 0 << 0 << 5;
    // Unlike in the row above, segment 7 carries no 0x0D, so the text is not over and the return
    // to 0 counts.
    QTest::newRow("2B RadioText back to 0 before its end")
        << QStringList{Text2B(5, "ab"), Text2B(6, "ab"), Text2B(7, "ab"), Text2B(0, "ab")} << 0 << 1
        << 4;
    QTest::newRow("a new text begins anywhere")
        << QStringList{Text2A(5, "abcd"), Text2A(6, "abcd"), Text2A(0, "Neue", true),
                       Text2A(1, "s\r  ", true)}
        << 0 << 0 << 4;
    // PS and RadioText each keep their own order, so a group of one does not break the sequence of
    // the other.
    QTest::newRow("PS and RadioText interleaved")
        << QStringList{Ps(0), Text2A(0, "Hall"), Ps(1), Text2A(1, "o wo"),
                       Ps(2), Text2A(2, "rld\r")}
        << 0 << 0 << 6;
    // The foreign segment 3 is neither counted nor compared: the station's own order goes on from
    // 1 to 2.
    QTest::newRow("another station's group between")
        << QStringList{Ps(0), Ps(1), OtherPs(3), Ps(2)} << 0 << 0 << 3;
    QTest::newRow("a tuner change starts the counts over")
        << QStringList{Ps(0), Ps(0), Ps(2), "tune", Ps(0), Ps(1)} << 0 << 0 << 2;
}

void TestRdsQuality::repeatsAndSequence() {
    QFETCH(QStringList, events);
    QFETCH(int, repeats);
    QFETCH(int, outOfSequence);
    QFETCH(int, segments);

    Receiver receiver;
    receiver.Play(events);

    // QCOMPARE needs both sides to be of one type, hence the casts of the table's int values.
    QCOMPARE(receiver.quality.Repeats(), static_cast<std::uint64_t>(repeats));
    QCOMPARE(receiver.quality.OutOfSequence(), static_cast<std::uint64_t>(outOfSequence));
    QCOMPARE(receiver.quality.Segments(), static_cast<std::uint64_t>(segments));
}

QTEST_APPLESS_MAIN(TestRdsQuality)
#include "tst_rds_quality.moc"
