// The model allocates nothing per line: this binary counts every allocation (see
// counting_allocator.cpp) and feeds a few hundred receiver sentences after a warm-up.

#include "counting_allocator.h"
#include "gnss_test_support.h"

#include <QTest>

using namespace gnss_test;

class GnssAllocationsTest : public QObject {
    Q_OBJECT

private slots:
    void countingWorks();
    void steadyFeedAllocatesNothing();
};

// Without this the test below could pass with a counter that never counts.
void GnssAllocationsTest::countingWorks() {
    const long before = kelvora::test::CountedAllocations();
    void* memory = ::operator new(64);
    ::operator delete(memory);
    QCOMPARE(kelvora::test::CountedAllocations() - before, 1L);
}

void GnssAllocationsTest::steadyFeedAllocatesNothing() {
    constexpr int kSeconds = 30;
    QList<QByteArray> lines;
    for (int second = 0; second < kSeconds; ++second) {
        lines += EpochLines(second);
        // What a noisy line brings: a GSV sentence with a wrong checksum, one with a wrong
        // length, and bytes of the tuner's binary frames.
        lines += QByteArray(lines[lines.size() - 6]).replace(",1*", ",2*");
        lines += Line("GPGSV,4,2,10,10,07,189,,05,05,220,,09,34,274,42,18,25,309,44");
        lines += QByteArray("?\x12\x34\x56\x78\x9a\xbc\xde?\r\n");
    }
    const auto feedAll = [&lines](Model& model, TimePoint start) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const TimePoint now = start + std::chrono::milliseconds(i * 1000 / 17);
            model.Feed(
                std::string_view(lines[i].constData(), static_cast<std::size_t>(lines[i].size())),
                now);
            if (i % 17 == 0) {
                static_cast<void>(model.Summarize(now));
                static_cast<void>(model.Tick(now));
            }
        }
    };

    Model model(At(0ms));
    feedAll(model, At(0ms));
    const std::uint64_t generation = model.Generation();
    const long before = kelvora::test::CountedAllocations();
    // A pause long enough for everything to age out, a reset, and two rounds more.
    feedAll(model, At(100s));
    static_cast<void>(model.Tick(At(200s)));
    model.Reset(At(300s));
    feedAll(model, At(300s));
    const long during = kelvora::test::CountedAllocations() - before;

    QCOMPARE(during, 0L);
    QVERIFY(model.Generation() > generation + 3 * kSeconds);
    QCOMPARE(model.Summarize(At(330s)).inView, 19);
    QCOMPARE(lines.size(), kSeconds * 17);
}

QTEST_APPLESS_MAIN(GnssAllocationsTest)

#include "tst_gnss_allocations.moc"
