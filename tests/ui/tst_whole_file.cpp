/*
 * Checks that WriteWholeFile either puts the complete new text in place or reports an error and
 * leaves what was there. An empty result means success; otherwise it holds the message. Targets
 * that are not regular files must be refused, a link to a file must be followed, and a write cut
 * short by the system must leave no trace. Each test works in a temporary directory of its own.
 */
#include "whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvora;

class TestWholeFile : public QObject {
    Q_OBJECT
private slots:
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void replacesWholeOrKeepsTheOld();
    void fileSizeLimitIsAnErrorAndLeavesTheOld();
};

void TestWholeFile::refusesWhatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("directory") << "directory";
}

void TestWholeFile::refusesWhatIsNoRegularFile() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("target");
    const QByteArray native = QFile::encodeName(path);
    if (kind == "fifo")
        QCOMPARE(mkfifo(native.constData(), 0600), 0);
    else if (kind == "dangling")
        QCOMPARE(symlink("nowhere", native.constData()), 0);
    else
        QCOMPARE(mkdir(native.constData(), 0700), 0);
    // A FIFO opened for writing would block without a reader: the refusal comes before that.
    const auto error = WriteWholeFile(path, "text");
    QVERIFY(error);
    QVERIFY2(error->contains(path), qPrintable(*error));
    // QDir::System is needed for the listing to include a FIFO or a broken link.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             QStringList{"target"});
}

void TestWholeFile::replacesWholeOrKeepsTheOld() {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    QVERIFY(!WriteWholeFile(path, "first"));
    QCOMPARE(QFile::symLinkTarget(path), QString());
    // The link is relative and resolves within the temporary directory.
    QVERIFY(QFile::link("out.csv", dir.filePath("link.csv")));
    QVERIFY(!WriteWholeFile(dir.filePath("link.csv"), "second"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second"));
    QVERIFY(!QFileInfo(dir.filePath("link.csv")).symLinkTarget().isEmpty()); // still a link
}

void TestWholeFile::fileSizeLimitIsAnErrorAndLeavesTheOld() {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.gpx");
    QVERIFY(!WriteWholeFile(path, "old"));
    // Past the limit write() fails with EFBIG instead of the signal ending the test.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // Only the soft limit drops, so the process may raise it again. The 5000 bytes below exceed
    // it.
    limit.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto error = WriteWholeFile(path, std::string(5000, 'x'));
    // Limit and handler are put back before the checks, because a failing check returns at once
    // and would leave later writes restricted.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(error);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.gpx"}); // no temporary left
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_whole_file.moc"
