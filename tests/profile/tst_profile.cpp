// Product profiles: the options a file stands for, and every way a file can be unfit.

#include "profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using kelvora::profile::ParseProfile;
using kelvora::profile::ProfileRead;
using kelvora::profile::ReadProfile;

namespace {

// The settings as "line --option value" lines, so that a failure shows every field.
QStringList Lines(const ProfileRead& read) {
    QStringList lines;
    // The two strings go into one arg() call, so a "%" followed by a digit inside an option is not
    // taken for a place marker. An option without a value leaves a blank at the end: "5
    // --until-pass ".
    for (const auto& s : read.settings)
        lines << QStringLiteral("%1 %2 %3")
                     .arg(s.line)
                     .arg(QString::fromStdString(s.option), QString::fromStdString(s.value));
    return lines;
}

// True only if the file opened and took every byte. WriteOnly empties an existing file, so a
// second call with the same path replaces the content. Leaving the function closes the file, after
// which it can be read back.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestProfile : public QObject {
    Q_OBJECT
private slots:
    void settings_data();
    void settings();
    void unfitText_data();
    void unfitText();
    void unfitFiles();
    void readsAFileWithPathsBesideIt();
};

void TestProfile::settings_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");
    // The number in front is the line of the text, counted from 1 with comments included. A list
    // element carries its own line, not that of its key: the second expectation is on 7 though its
    // key is on 6, and freq is on 9 though send is on 8. The relative "lt" is put behind the base
    // directory, while the absolute path stays as written.
    QTest::newRow("every key, in the file's order")
        << QByteArray("# a product\n"
                      "baud = 38400\n"
                      "for = \"30s\"\n"
                      "settle = \"2s\"\n"
                      "until-pass = true\n"
                      "expect = [\"gga.rate>=1\",\n"
                      "          \"ps==\\\"WDR 2\\\"\"]\n"
                      "send = [{ hex = \"FF 56 78 78 56\" }, { nmea = \"PSRF103,00\" },\n"
                      "        { freq = 1017 }]\n"
                      "event-list = \"/opt/tmc/events.dat\"\n"
                      "location-table = \"lt\"\n")
        << QStringList{"2 --baud 38400",
                       "3 --for 30s",
                       "4 --settle 2s",
                       "5 --until-pass ",
                       "6 --expect gga.rate>=1",
                       "7 --expect ps==\"WDR 2\"",
                       "8 --send-hex FF 56 78 78 56",
                       "8 --send-nmea PSRF103,00",
                       "9 --freq 1017",
                       "10 --event-list /opt/tmc/events.dat",
                       "11 --location-table /base/lt"};
    QTest::newRow("until-pass false is left out")
        << QByteArray("until-pass = false\nfor = \"1s\"\n") << QStringList{"2 --for 1s"};
    QTest::newRow("send as an array of tables")
        << QByteArray("[[send]]\nhex = \"FF\"\n[[send]]\nfreq = 875\n")
        << QStringList{"2 --send-hex FF", "4 --freq 875"};
    QTest::newRow("UTF-8 in a text") << QByteArray("expect = [\"ps==\\\"K\xc3\xb6ln\\\"\"]\n")
                                     << QStringList{"1 --expect ps==\"K\xc3\xb6ln\""};
}

void TestProfile::settings() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    const ProfileRead read = ParseProfile(text.toStdString(), "p.toml", "/base");
    // Checked before the list, so that a failure shows the parser's message and not merely a list
    // that differs.
    QVERIFY2(read.error.empty(), read.error.c_str());
    QCOMPARE(Lines(read), expected);
}

// A message starts with the name and the line at fault, or with the name alone where the text as a
// whole is unfit, empty or too large. For malformed TOML and a repeated key the rows fix only name
// and line and leave the wording open.
void TestProfile::unfitText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // the start of the message
    QTest::newRow("typo in a key") << QByteArray("for = \"1s\"\nexpext = [\"bad==0\"]\n")
                                   << "p.toml:2: unknown key 'expext' (known: baud, for,";
    QTest::newRow("a table of its own")
        << QByteArray("[check]\nfor = \"1s\"\n") << "p.toml:1: unknown key 'check'";
    QTest::newRow("baud as text") << QByteArray("baud = \"38400\"\n")
                                  << "p.toml:1: baud must be a whole number";
    QTest::newRow("expect as one text")
        << QByteArray("\nexpect = \"bad==0\"\n") << "p.toml:2: expect must be a list of texts";
    QTest::newRow("a number among expectations")
        << QByteArray("expect = [\"bad==0\",\n 3]\n") << "p.toml:2: expect must be a text";
    QTest::newRow("until-pass as text")
        << QByteArray("until-pass = \"yes\"\n") << "p.toml:1: until-pass must be true or false";
    QTest::newRow("command with two keys")
        << QByteArray("send = [{ hex = \"FF\", freq = 900 }]\n")
        << "p.toml:1: each command of send is one of { hex, nmea, freq = ... }";
    QTest::newRow("unknown command")
        << QByteArray("send = [\n { ascii = \"AT\" }]\n") << "p.toml:2: unknown command 'ascii'";
    QTest::newRow("frequency as text")
        << QByteArray("send = [{ freq = \"1017\" }]\n") << "p.toml:1: freq must be a whole number";
    QTest::newRow("malformed TOML") << QByteArray("for = \"1s\"\nbaud = = 9600\n") << "p.toml:2: ";
    QTest::newRow("key given twice") << QByteArray("for = \"1s\"\nfor = \"2s\"\n") << "p.toml:2: ";
    QTest::newRow("empty") << QByteArray("") << "p.toml: empty";
    QTest::newRow("blanks only") << QByteArray(" \n\t\n") << "p.toml: empty";
    // The literal is split because "\x7fE" would be read as one longer hexadecimal escape. The
    // size 6 is given because the array would otherwise end at the NUL byte.
    QTest::newRow("binary") << QByteArray("for = \"1s\"\n") + QByteArray("\x7f"
                                                                         "ELF\0\x01",
                                                                         6)
                            << "p.toml:2: binary data";
    // 0xF6 is "ö" in Latin-1, but in UTF-8 it cannot stand before a plain "l".
    QTest::newRow("Latin-1") << QByteArray("for = \"1s\"\n\nexpect = [\"ps==\\\"K\xf6ln\\\"\"]\n")
                             << "p.toml:3: not UTF-8 text";
    // C0 AF would decode to 0x2F, a slash, which UTF-8 allows only as a single byte.
    QTest::newRow("overlong UTF-8")
        << QByteArray("expect = [\"\xc0\xaf\"]\n") << "p.toml:1: not UTF-8 text";
    // E2 opens a sequence of three bytes and the text ends after two. They stand in a comment, so
    // the check covers more than the values.
    QTest::newRow("cut-off UTF-8")
        << QByteArray("for = \"1s\" # \xe2\x82") << "p.toml:1: not UTF-8 text";
    // 2 + 65536 bytes, two more than 64 KiB. The text is a single comment, so nothing but its size
    // makes it unfit.
    QTest::newRow("too large") << QByteArray("# ") + QByteArray(64 * 1024, 'x')
                               << "p.toml: larger than 64 KiB";
}

void TestProfile::unfitText() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    // The view takes the size along, so the binary row reaches the parser beyond its NUL byte.
    const ProfileRead read =
        ParseProfile(std::string_view(text.constData(), text.size()), "p.toml", "/base");
    QVERIFY2(QString::fromStdString(read.error).startsWith(error), read.error.c_str());
    // An error leaves no settings at all, not even those read from the lines before it, such as
    // for = "1s" in the first row.
    QVERIFY(read.settings.empty());
}

// Opening a FIFO for plain reading waits until somebody writes to it, and nobody does here: a
// ReadProfile() that did so would hang this test instead of failing it.
void TestProfile::unfitFiles() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.toml");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString missing = dir.filePath("missing.toml");
    const QString link = dir.filePath("link.toml");
    // The link points to the FIFO. It is judged by its target, but the message names the link, the
    // path that was asked for.
    QVERIFY(QFile::link(fifo, link));
    const QList<QPair<QString, QString>> cases = {
        {missing, missing + ": No such file or directory"},
        {dir.path(), dir.path() + ": not a regular file"},
        {fifo, fifo + ": not a regular file"},
        {link, link + ": not a regular file"},
    };
    for (const auto& [path, error] : cases) {
        const ProfileRead read = ReadProfile(path.toStdString());
        QCOMPARE(QString::fromStdString(read.error), error);
    }
}

// A relative path in a profile is taken from the profile's own directory, not from the directory
// the test runs in.
void TestProfile::readsAFileWithPathsBesideIt() {
    QTemporaryDir dir;
    const QString path = dir.filePath("gps-7.toml");
    QVERIFY(WriteFile(path, "event-list = \"events.dat\"\nexpect = [\"bad==0\"]\n"));
    const ProfileRead read = ReadProfile(path.toStdString());
    QVERIFY2(read.error.empty(), read.error.c_str());
    QCOMPARE(Lines(read),
             (QStringList{"1 --event-list " + dir.filePath("events.dat"), "2 --expect bad==0"}));

    // The same path now holds a key given twice: a parse error must carry the full path as it was
    // passed in, then the line.
    QVERIFY(WriteFile(path, "for = \"1s\"\nfor = \"1s\"\n"));
    QVERIFY2(ReadProfile(path.toStdString()).error.starts_with(path.toStdString() + ":2: "),
             ReadProfile(path.toStdString()).error.c_str());
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
