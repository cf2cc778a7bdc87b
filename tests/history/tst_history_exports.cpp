// CSV rows with their unknowns left empty, and GPX that the GPX 1.1 schema accepts.

#include "exports.h"
#include "history_test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace history_test;
using history::CycleRecord;

namespace {

// The order matters to both tests: two fixes, a cycle without a fix, then one more fix. The lost
// cycle therefore sits between points and must split the GPX track, while the CSV still gives it a
// row.
std::vector<CycleRecord> Records() {
    CycleRecord dgps = Fix(At(1000ms), 0, 0);
    dgps.SetFix(gnss::FixDimension::ThreeD, gnss::FixQuality::Dgps);
    dgps.SetUtc(gnss::UtcTime{8, 35, 1, 0}, std::chrono::year(2002) / 12 / 9);
    dgps.SetDops(1.94, 1.18, 1.54);
    dgps.SetSpeed(0.004);
    dgps.SetCounts(gnss::System::Gps, 6, 10);
    dgps.SetTotals(12, 19);
    CycleRecord twoD = Fix(At(2000ms), 1, 1, gnss::FixDimension::TwoD);
    twoD.SetUtc(gnss::UtcTime{8, 35, 2, 500}, std::nullopt); // no date: no GPX time
    CycleRecord lost = NoFix(At(3000ms));
    // One record standing for two cycles, which the CSV shows in its third column.
    lost.SetCycles(2);
    CycleRecord antimeridian = Fix(At(5000ms), 0, 0);
    antimeridian.SetPosition(-16.5, 180.0);
    return {dgps, twoD, lost, antimeridian};
}

} // namespace

class HistoryExportsTest : public QObject {
    Q_OBJECT

private slots:
    void csvRows();
    void gpxMatchesSchema();
};

void HistoryExportsTest::csvRows() {
    const QStringList lines = QString::fromStdString(history::ToCsv(Records())).split('\n');
    QVERIFY(lines[0].startsWith('#'));
    // Comment lines come first, so the header is searched for; indexOf gives -1 when nothing
    // matches, and the check below refuses that as well as 0.
    const int header = static_cast<int>(lines.indexOf(QRegularExpression("utc,.*")));
    QVERIFY(header > 0);
    // 14 general columns, then 12 for the counts per system, of which the first two are GPS used
    // and in view (6 and 10 in the first row).
    QCOMPARE(lines[header].split(',').size(), 14 + 12);
    QCOMPARE(lines[header + 1], QStringLiteral("2002-12-09T08:35:01.000Z,0.000,1,3d,DGPS,"
                                               "47.2855665,8.5652650,500.00,0.004,1.94,1.18,"
                                               "1.54,12,19,6,10,,,,,,,,,,"));
    QVERIFY(lines[header + 2].startsWith(QStringLiteral("08:35:02.500Z,1.000,1,2d,autonomous,")));
    // Five empty fields follow the longitude: altitude, speed and the three DOPs.
    QVERIFY(lines[header + 2].contains(QStringLiteral(",8.5652782,,,,,,")));
    QCOMPARE(lines[header + 3], QStringLiteral(",2.000,2,none,no fix,,,,,,,,,,,,,,,,,,,,,"));
    // Four rows follow the header, so header + 5 is the empty piece that split leaves after the
    // final newline.
    QCOMPARE(lines[header + 5], QString());
    QCOMPARE(lines.size(), header + 6);
}

void HistoryExportsTest::gpxMatchesSchema() {
    const std::string gpx = history::ToGpx(Records(), "Kelvora 0.6 <test> & \"more\"");
    const QString text = QString::fromStdString(gpx);
    // The lost cycle gives no point but closes the segment: points 1 and 2, then point 3 alone.
    QCOMPARE(text.count(QStringLiteral("<trkseg>")), 2);
    QCOMPARE(text.count(QStringLiteral("<trkpt ")), 3);
    QVERIFY(text.contains(QStringLiteral("<ele>500.00</ele><time>2002-12-09T08:35:01.000Z</time>"
                                         "<fix>dgps</fix><sat>12</sat><hdop>1.18</hdop>"
                                         "<vdop>1.54</vdop><pdop>1.94</pdop></trkpt>")));
    QVERIFY(text.contains(QStringLiteral("\"><fix>2d</fix></trkpt>")));
    // The GPX longitude type excludes +180, so the same meridian has to be written as -180.
    QVERIFY(text.contains(QStringLiteral("lon=\"-180.0000000\"")));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("track.gpx")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(gpx.data(), static_cast<qint64>(gpx.size()));
    // Closing flushes the buffered text, which the other process could not read before.
    file.close();
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                              QStringLiteral(KELVORA_GPX_SCHEMA), file.fileName()});
    QVERIFY2(xmllint.waitForFinished(30'000), "xmllint did not finish");
    // The exit code means something only after a normal exit, so both are checked.
    QVERIFY2(xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0,
             xmllint.readAllStandardError().constData());
}

QTEST_APPLESS_MAIN(HistoryExportsTest)

#include "tst_history_exports.moc"
