#include "event_list.h"
#include "location_table.h"
#include "message_text.h"
#include "tmc_table.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using kelvora::EventList;
using kelvora::LoadNotes;
using kelvora::LocationTable;
using kelvora::TmcMessage;

using Files = QMap<QString, QByteArray>; // file name -> bytes
using Texts = QMap<int, QString>;        // code -> expected text

namespace {

const QString kSample = QStringLiteral(KELVORA_SAMPLE_DIR);

std::filesystem::path Path(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

void WriteFiles(const QString& directory, const Files& files) {
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(directory + '/' + it.key());
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.fileName()));
        file.write(it.value());
    }
}

QString Joined(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) {
        out << QString::fromStdString(line);
    }
    return out.join('\n');
}

QString Sentence(const TmcMessage& message, const EventList* events,
                 const LocationTable* locations) {
    return QString::fromStdString(kelvora::MessageSentence(message, {events, locations}));
}

// How a test makes the file it names.
enum class Make { Nothing, Bytes, Directory, Sparse, Fifo };

// Makes path as asked: the bytes written, a directory, a sparse file of `size` bytes (no
// blocks written, so quick at any size) or a FIFO that no one writes to.
void MakeFile(const QString& path, Make make, const QByteArray& bytes, qint64 size) {
    QFile file(path);
    switch (make) {
    case Make::Nothing:
        return;
    case Make::Bytes:
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        QCOMPARE(file.write(bytes), bytes.size());
        return;
    case Make::Directory:
        QVERIFY(QDir().mkdir(path));
        return;
    case Make::Sparse:
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        QCOMPARE(::ftruncate(file.handle(), static_cast<off_t>(size)), 0);
        return;
    case Make::Fifo:
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        return;
    }
}

// A small table in the exchange format: three points of one road in a row, one area.
const QByteArray kNames = "CID;LID;NID;NAME;NCOMMENT;OFFICIALNAME\n58;1;1;A-Stadt;;\n"
                          "58;1;2;B-Dorf;;\n58;1;3;C-Kreuz;;\n58;1;4;Nord;;\n58;1;5;Süd;;\n"
                          "58;1;6;Landkreis;;\n";

} // namespace

Q_DECLARE_METATYPE(Make)

class TmcWordingTest : public QObject {
    Q_OBJECT

private slots:
    void eventListLines_data();
    void eventListLines();
    void eventListThatCannotBeLoaded_data();
    void eventListThatCannotBeLoaded();
    void locationTableFiles_data();
    void locationTableFiles();
    void locationTableThatCannotBeLoaded_data();
    void locationTableThatCannotBeLoaded();
    void sentences_data();
    void sentences();
    void roadNumbersAndNames_data();
    void roadNumbersAndNames();
    void multiGroupMessageFromGroups();
    void routeLengths();
    void fieldsInWords();
};

void TmcWordingTest::eventListLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Texts>("want");
    QTest::addColumn<QString>("warning");

    QTest::newRow("semicolons, header") << QByteArray("Code;Text\n101;stationary traffic\n1;x\n")
                                        << Texts{{101, "stationary traffic"}, {1, "x"}} << "";
    QTest::newRow("tabs, further columns ignored")
        << QByteArray("101\tstationary traffic\tQ01\tF\n701\troadworks\t\tD\n")
        << Texts{{101, "stationary traffic"}, {701, "roadworks"}} << "";
    QTest::newRow("CR LF, quotes, blanks, empty lines")
        << QByteArray("\"Code\";\"Text\"\r\n\r\n \"401\" ; \"closed\" \r\n")
        << Texts{{401, "closed"}} << "";
    QTest::newRow("Latin-1") << QByteArray("1;Stau vor K\xF6ln\n2;Gl\xE4tte\n")
                             << Texts{{1, "Stau vor Köln"}, {2, "Glätte"}} << "";
    QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                              "Code;Text\n1;Stau vor Köln\n")
                                                << Texts{{1, "Stau vor Köln"}} << "";
    QTest::newRow("bad lines skipped, one warning naming them")
        << QByteArray("101;a\nxyz;b\n2048;c\n5;\n-1;d\n102;e\n") << Texts{{101, "a"}, {102, "e"}}
        << "events.txt: skipped 4 lines that could not be read (line 2, 3, 4, 5)";
    QTest::newRow("tabs: a semicolon is text")
        << QByteArray("Code\tText\n108\tqueue; expect delays\n")
        << Texts{{108, "queue; expect delays"}} << "";
    QTest::newRow("quoted fields hold the separator and quotes")
        << QByteArray("108;\"quoted; text\"\n109;\"say \"\"slow\"\"\";x\n"
                      "110\t\"a\tb\"\n")
        << Texts{{108, "quoted; text"}, {109, "say \"slow\""}}
        << "events.txt: skipped 1 line that could not be read (line 3)";
    QTest::newRow("the last of a code twice wins")
        << QByteArray("7;first\n7;second\n") << Texts{{7, "second"}} << "";
}

void TmcWordingTest::eventListLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(Texts, want);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    WriteFiles(dir.path(), {{"events.txt", bytes}});
    LoadNotes notes;
    const auto list = EventList::Load(Path(dir.filePath("events.txt")), notes);
    QVERIFY2(list, notes.error.c_str());
    QCOMPARE(Joined(notes.warnings), warning);
    QCOMPARE(list->Size(), static_cast<std::size_t>(want.size()));
    for (auto it = want.begin(); it != want.end(); ++it) {
        const std::string* text = list->Text(static_cast<std::uint16_t>(it.key()));
        QVERIFY2(text, qPrintable(QString::number(it.key())));
        QCOMPARE(QString::fromStdString(*text), it.value());
    }
    QVERIFY(!list->Text(2047) || want.contains(2047));
}

void TmcWordingTest::eventListThatCannotBeLoaded_data() {
    QTest::addColumn<Make>("make");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error"); // after "DIR/events.txt"

    const qint64 limit = EventList::kMaxFileBytes;
    QTest::newRow("missing file") << Make::Nothing << QByteArray() << 0LL
                                  << ": No such file or directory.";
    QTest::newRow("a directory") << Make::Directory << QByteArray() << 0LL
                                 << ": not a regular file.";
    QTest::newRow("a FIFO, refused without waiting for a writer")
        << Make::Fifo << QByteArray() << 0LL << ": not a regular file.";
    QTest::newRow("64 GiB, refused before it is read")
        << Make::Sparse << QByteArray() << (64LL << 30) << ": larger than 4 MiB.";
    QTest::newRow("one byte over the limit")
        << Make::Sparse << QByteArray() << limit + 1 << ": larger than 4 MiB.";
    // Read whole: a single line of NUL bytes, which is no event.
    QTest::newRow("at the limit") << Make::Sparse << QByteArray() << limit << " holds no events.";
    QTest::newRow("header only") << Make::Bytes << QByteArray("Code;Text\n") << 0LL
                                 << " holds no events.";
    QTest::newRow("empty") << Make::Bytes << QByteArray("") << 0LL << " holds no events.";
}

void TmcWordingTest::eventListThatCannotBeLoaded() {
    QFETCH(Make, make);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString file = dir.filePath("events.txt");
    MakeFile(file, make, bytes, size);
    LoadNotes notes;
    QVERIFY(!EventList::Load(Path(file), notes));
    QVERIFY2(QString::fromStdString(notes.error).endsWith(file + error), notes.error.c_str());
}

void TmcWordingTest::locationTableFiles_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<int>("size");
    // Location 11's fields as "class;road number;first name;second name;area;-offset;+offset".
    QTest::addColumn<QString>("location11");
    QTest::addColumn<QString>("warnings");

    const QByteArray points = "CID;TABCD;LCD;CLASS;TCD;STCD;N1ID;N2ID;POL_LCD;ROA_LCD\n"
                              "58;1;10;P;1;3;1;;30;20\n58;1;11;P;1;1;3;;30;20\n"
                              "58;1;12;P;1;3;2;;30;20\n";
    const QByteArray roads = "CID;TABCD;LCD;CLASS;TCD;STCD;ROADNUMBER;RNID;N1ID;N2ID\n"
                             "58;1;20;L;1;1;A 9;;5;4\n";
    const QByteArray areas = "CID;TABCD;LCD;CLASS;TCD;STCD;NID;POL_LCD\n58;1;30;A;8;0;6;\n";
    const QByteArray offsets = "CID;TABCD;LCD;NEG_OFF_LCD;POS_OFF_LCD\n58;1;10;;11\n"
                               "58;1;11;10;12\n58;1;12;11;\n";
    const Files table{{"NAMES.DAT", kNames},
                      {"POINTS.DAT", points},
                      {"ROADS.DAT", roads},
                      {"ADMINISTRATIVEAREA.DAT", areas},
                      {"POFFSETS.DAT", offsets}};
    const QString want = "P1.1;A 9;C-Kreuz;;Landkreis;10;12";

    QTest::newRow("upper-case .DAT") << table << 5 << want << "";
    Files lower;
    for (auto it = table.begin(); it != table.end(); ++it) {
        lower[it.key().toLower().replace(".dat", ".txt")] = it.value();
    }
    QTest::newRow("lower-case .txt") << lower << 5 << want << "";

    Files reordered = table;
    reordered["POINTS.DAT"] = "ROA_LCD;POL_LCD;N2ID;N1ID;STCD;TCD;CLASS;LCD\n"
                              "20;30;;1;3;P;10\n20;30;;3;1;1;P;11\n20;30;;2;3;1;P;12\n";
    reordered["POFFSETS.DAT"] = "POS_OFF_LCD;LCD;NEG_OFF_LCD\n11;10;\n12;11;10\n;12;11\n";
    // The first row of the reordered points lacks a field, so it is skipped.
    QTest::newRow("columns in another order")
        << reordered << 4 << want << "POINTS.DAT: skipped 1 line that could not be read (line 2)";

    Files latin1 = table;
    latin1["NAMES.DAT"] = "NID;NAME\n3;K\xF6ln-M\xFClheim\n4;Nord\n5;S\xFC"
                          "d\n6;Landkreis\n";
    QTest::newRow("Latin-1 names") << latin1 << 5 << "P1.1;A 9;Köln-Mülheim;;Landkreis;10;12"
                                   << "";

    Files bad = table;
    bad["POINTS.DAT"] = points + "58;1;70000;P;1;3;1;;30;20\n58;1;13;P;x;3;1;;30;20\n"
                                 "58;1;14;PP;1;3;1;;30;20\n58;1\n";
    bad["NAMES.DAT"] = kNames + "58;1;abc;Nirgendwo;;\n";
    QTest::newRow("bad lines: one warning per file")
        << bad << 5 << want
        << "NAMES.DAT: skipped 1 line that could not be read (line 8)\n"
           "POINTS.DAT: skipped 4 lines that could not be read (line 5, 6, 7, 8)";

    Files noNames = table;
    noNames.remove("NAMES.DAT");
    QTest::newRow("no NAMES file") << noNames << 5 << "P1.1;A 9;;;;10;12"
                                   << "No NAMES file: the locations have no names.";

    Files noOffsets = table;
    noOffsets.remove("POFFSETS.DAT");
    QTest::newRow("no offsets") << noOffsets << 5 << "P1.1;A 9;C-Kreuz;;Landkreis;0;0"
                                << "";

    Files headerOnly = table;
    headerOnly["ROADS.DAT"] = "CID;TABCD;LCD;CLASS;TCD;STCD;ROADNUMBER;RNID;N1ID;N2ID\n";
    QTest::newRow("a file with its header only")
        << headerOnly << 4 << "P1.1;;C-Kreuz;;Landkreis;10;12"
        << "";

    Files noLcd = table;
    noLcd["ROADS.DAT"] = "CID;TABCD;CODE;ROADNUMBER\n58;1;20;A 9\n";
    QTest::newRow("a file without the LCD column")
        << noLcd << 4 << "P1.1;;C-Kreuz;;Landkreis;10;12"
        << "ROADS.DAT: no column LCD in the header line 1; file passed over";

    Files noNegative = table;
    noNegative["POFFSETS.DAT"] = "CID;TABCD;LCD;POS_OFF_LCD\n58;1;10;11\n58;1;11;12\n58;1;12;\n";
    QTest::newRow("offsets without NEG_OFF_LCD")
        << noNegative << 5 << "P1.1;A 9;C-Kreuz;;Landkreis;0;12"
        << "POFFSETS.DAT: no column NEG_OFF_LCD in the header line 1, read without it";

    // Point 13 gives its code and nothing after it: a row cut short.
    Files trimmed = table;
    trimmed["POINTS.DAT"] = "CID;TABCD;LCD;CLASS;TCD;STCD;N2ID;POL_LCD\n58;1;10;P;1;3;;30\n"
                            "58;1;11;P;1;1;;30\n58;1;12;P;1;3;;30\n58;1;13\n";
    QTest::newRow("points without names and road, a row short of fields")
        << trimmed << 5 << "P1.1;;;;Landkreis;10;12"
        << "POINTS.DAT: no columns N1ID, ROA_LCD in the header line 1, read without them; "
           "skipped 1 line that could not be read (line 5)";

    Files trailing = table;
    trailing["POFFSETS.DAT"] = "CID;TABCD;LCD;NEG_OFF_LCD;POS_OFF_LCD;;\n58;1;10;;11\n"
                               "58;1;11;10;12\n58;1;12;11;\n";
    QTest::newRow("header line ending in separators") << trailing << 5 << want << "";
}

void TmcWordingTest::locationTableFiles() {
    QFETCH(Files, files);
    QFETCH(int, size);
    QFETCH(QString, location11);
    QFETCH(QString, warnings);
    QTemporaryDir dir;
    WriteFiles(dir.path(), files);
    LoadNotes notes;
    const auto table = LocationTable::Load(Path(dir.path()), notes);
    QVERIFY2(table, notes.error.c_str());
    QCOMPARE(Joined(notes.warnings), warnings);
    QCOMPARE(table->Size(), static_cast<std::size_t>(size));
    const kelvora::Location* location = table->Find(11);
    QVERIFY(location);
    const QStringList got = {
        QString::fromStdString(location->TypeText()), QString::fromStdString(location->roadNumber),
        QString::fromStdString(location->firstName),  QString::fromStdString(location->secondName),
        QString::fromStdString(location->areaName),   QString::number(location->negativeOffset),
        QString::number(location->positiveOffset)};
    QCOMPARE(got.join(';'), location11);
}

void TmcWordingTest::locationTableThatCannotBeLoaded_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("subdirectory");
    QTest::addColumn<Make>("points"); // how POINTS.DAT is made beside the files
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("warnings"); // DIR for the table's directory

    QTest::newRow("missing directory")
        << Files{} << "none" << Make::Nothing << "Cannot read the location table"
        << "";
    QTest::newRow("no table files") << Files{{"NAMES.DAT", kNames}, {"notes.md", "x"}} << ""
                                    << Make::Nothing << "no POINTS, SEGMENTS, ROADS or area file"
                                    << "";
    QTest::newRow("header only") << Files{{"NAMES.DAT", kNames},
                                          {"POINTS.DAT",
                                           "CID;TABCD;LCD;CLASS;TCD;STCD;N1ID;ROA_LCD\n"}}
                                 << "" << Make::Nothing << "holds no locations"
                                 << "";
    QTest::newRow("a file that cannot be read")
        << Files{{"NAMES.DAT", kNames}} << "" << Make::Directory << "holds no locations"
        << "Cannot read DIR/POINTS.DAT: not a regular file.";
    QTest::newRow("a file over the limit")
        << Files{{"NAMES.DAT", kNames}} << "" << Make::Sparse << "holds no locations"
        << "Cannot read DIR/POINTS.DAT: larger than 64 MiB.";
}

void TmcWordingTest::locationTableThatCannotBeLoaded() {
    QFETCH(Files, files);
    QFETCH(QString, subdirectory);
    QFETCH(Make, points);
    QFETCH(QString, error);
    QFETCH(QString, warnings);
    QTemporaryDir dir;
    WriteFiles(dir.path(), files);
    MakeFile(dir.filePath("POINTS.DAT"), points, {},
             static_cast<qint64>(LocationTable::kMaxFileBytes) + 1);
    LoadNotes notes;
    QVERIFY(!LocationTable::Load(Path(dir.filePath(subdirectory)), notes));
    QVERIFY2(QString::fromStdString(notes.error).contains(error), notes.error.c_str());
    QCOMPARE(Joined(notes.warnings).replace(dir.path(), "DIR"), warnings);
}

void TmcWordingTest::sentences_data() {
    QTest::addColumn<TmcMessage>("message");
    QTest::addColumn<bool>("withLists");
    QTest::addColumn<QString>("sentence");

    const auto message = [](int location, int direction, int extent, int event, int event2,
                            int length) {
        return TmcMessage{static_cast<std::uint16_t>(location), static_cast<std::int8_t>(extent),
                          static_cast<std::int8_t>(direction),  static_cast<std::uint16_t>(event),
                          static_cast<std::uint16_t>(event2),   static_cast<std::uint16_t>(length)};
    };
    QTest::newRow("point, no extent")
        << message(12011, 1, 0, 101, 0, 0) << true
        << "A 3 Köln → Düsseldorf, Kreuz Leverkusen: stationary traffic";
    QTest::newRow("extent against the traffic, direction -")
        << message(12011, 1, 2, 101, 0, 2) << true
        << "A 3 Köln → Düsseldorf, Köln-Dellbrück to Kreuz Leverkusen: stationary traffic (2 km)";
    QTest::newRow("direction +")
        << message(12011, 0, 2, 108, 701, 0) << true
        << "A 3 Düsseldorf → Köln, Leverkusen-Opladen to Kreuz Leverkusen: queuing traffic; "
           "additional event: roadworks";
    QTest::newRow("extent runs off the end of the road")
        << message(12023, 0, 5, 401, 0, 0) << true
        << "A 3 Oberhausen → Düsseldorf, Kreuz Oberhausen to Oberhausen-Lirich: closed";
    QTest::newRow("segment") << message(302, 1, 1, 115, 0, 0) << true
                             << "A 3 Frankfurt am Main → Oberhausen, Siegburg – Köln to "
                                "Köln – Düsseldorf: slow traffic";
    QTest::newRow("area") << message(115, 0, 0, 1, 0, 0) << true
                          << "Kreis Mettmann: traffic problem";
    QTest::newRow("event and location missing from the lists")
        << message(4321, 1, 3, 999, 998, 31) << true
        << "location 4321, direction -, extent 3: event 999 (100 km); additional event: event 998";
    QTest::newRow("no lists loaded")
        << message(12011, 0, 1, 101, 1, 10) << false
        << "location 12011, direction +, extent 1: event 101 (10 km); additional event: event 1";
}

void TmcWordingTest::sentences() {
    QFETCH(TmcMessage, message);
    QFETCH(bool, withLists);
    QFETCH(QString, sentence);
    LoadNotes notes;
    const auto events = EventList::Load(Path(kSample + "/events.txt"), notes);
    const auto locations = LocationTable::Load(Path(kSample + "/locations"), notes);
    QVERIFY(events && locations);
    QCOMPARE(Joined(notes.warnings), QString());
    QCOMPARE(Sentence(message, withLists ? &*events : nullptr, withLists ? &*locations : nullptr),
             sentence);
}

void TmcWordingTest::roadNumbersAndNames_data() {
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("extent");
    QTest::addColumn<QString>("sentence");

    QTest::newRow("point named through its street, road with a number")
        << 114 << 0 << "1 Käpykatu: event 701";
    QTest::newRow("extent that ends at the point named through its street")
        << 114 << 1 << "1 Käpykatu, Mäntytie to Käpykatu: event 701";
    QTest::newRow("named point, road with a number only") << 115 << 0 << "1, Mäntytie: event 701";
    QTest::newRow("no name from the point or its road") << 116 << 0 << "1, location 116: event 701";
    QTest::newRow("road with a number and a name") << 120 << 0 << "4 Kehä I, Leppävaara: event 701";
    QTest::newRow("road with a name only") << 121 << 0 << "Hämeentie: event 701";
}

void TmcWordingTest::roadNumbersAndNames() {
    QFETCH(int, location);
    QFETCH(int, extent);
    QFETCH(QString, sentence);
    // Road 200 has a number only; the street of point 114 is named by the point itself.
    // Road 210 has a number and a name, road 220 a name only.
    const Files files{{"NAMES.DAT", "NID;NAME\n1;Käpykatu\n2;Mäntytie\n3;Kehä I\n4;Leppävaara\n"
                                    "5;Hämeentie\n"},
                      {"ROADS.DAT",
                       "CID;TABCD;LCD;CLASS;TCD;STCD;ROADNUMBER;RNID;N1ID;N2ID\n"
                       "6;17;200;L;1;1;1;0;0;0\n6;17;210;L;1;1;4;3;0;0\n6;17;220;L;2;1;;5;0;0\n"},
                      {"POINTS.DAT", "CID;TABCD;LCD;CLASS;TCD;STCD;RNID;N1ID;N2ID;ROA_LCD\n"
                                     "6;17;114;P;1;11;1;0;0;200\n6;17;115;P;1;11;0;2;0;200\n"
                                     "6;17;116;P;1;11;0;0;0;200\n6;17;120;P;1;11;0;4;0;210\n"
                                     "6;17;121;P;1;11;0;0;0;220\n"},
                      {"POFFSETS.DAT", "CID;TABCD;LCD;NEG_OFF_LCD;POS_OFF_LCD\n6;17;114;0;115\n"}};
    QTemporaryDir dir;
    WriteFiles(dir.path(), files);
    LoadNotes notes;
    const auto table = LocationTable::Load(Path(dir.path()), notes);
    QVERIFY2(table, notes.error.c_str());
    QCOMPARE(Joined(notes.warnings), QString());
    const TmcMessage message{static_cast<std::uint16_t>(location), static_cast<std::int8_t>(extent),
                             0, 701};
    QCOMPARE(Sentence(message, nullptr, &*table), sentence);
}

void TmcWordingTest::multiGroupMessageFromGroups() {
    // A first group (location 12013, direction -, extent 1, event 101), then the subsequent
    // groups with label 2 (length 4) and label 9 (additional event 701).
    kelvora::KelvoraDataFunctions table;
    table.DecodeTmcGroup(0x8000, 0xC865, 12013);
    table.DecodeTmcGroup(0x8000, 0x0220, 0x0000);
    table.DecodeTmcGroup(0x8000, 0x0957, 0xA000);
    QCOMPARE(table.GetCount(), 1);
    LoadNotes notes;
    const auto events = EventList::Load(Path(kSample + "/events.txt"), notes);
    const auto locations = LocationTable::Load(Path(kSample + "/locations"), notes);
    QVERIFY(events && locations);
    QCOMPARE(Sentence(table.Message(1), &*events, &*locations),
             QString("A 3 Köln → Düsseldorf, Leverkusen to Leverkusen-Opladen: stationary traffic "
                     "(4 km); additional event: roadworks"));
}

void TmcWordingTest::routeLengths() {
    // ISO 14819-1 length of route affected: the edges of its three ranges.
    const QList<QPair<int, QString>> cases = {{0, ""},       {1, "1 km"},   {10, "10 km"},
                                              {11, "12 km"}, {15, "20 km"}, {16, "25 km"},
                                              {31, "100 km"}};
    for (const auto& [length, text] : cases) {
        QCOMPARE(
            QString::fromStdString(kelvora::RouteLengthText(static_cast<std::uint16_t>(length))),
            text);
    }
}

void TmcWordingTest::fieldsInWords() {
    LoadNotes notes;
    const auto events = EventList::Load(Path(kSample + "/events.txt"), notes);
    const auto locations = LocationTable::Load(Path(kSample + "/locations"), notes);
    QVERIFY(events && locations);
    const TmcMessage message{12011, 2, 1, 101, 0, 2};
    const auto words = [](const kelvora::MessageWords& w) {
        return QStringList{QString::fromStdString(w.location), QString::fromStdString(w.direction),
                           QString::fromStdString(w.extent),   QString::fromStdString(w.event),
                           QString::fromStdString(w.event2),   QString::fromStdString(w.length)};
    };
    QCOMPARE(
        words(kelvora::DescribeMessage(message, {&*events, &*locations})),
        (QStringList{"Kreuz Leverkusen (P1.1, A 3, Leverkusen)", "negative: A 3 Köln → Düsseldorf",
                     "2 steps, from Köln-Dellbrück", "stationary traffic", "none", "2 km"}));
    const TmcMessage unknown{4321, 1, 0, 999, 1, 0};
    QCOMPARE(words(kelvora::DescribeMessage(unknown, {&*events, &*locations})),
             (QStringList{"not in the location table", "positive", "1 step",
                          "not in the event list", "traffic problem", "not given"}));
    QCOMPARE(words(kelvora::DescribeMessage(unknown, {})),
             (QStringList{"no location table loaded", "positive", "1 step", "no event list loaded",
                          "no event list loaded", "not given"}));
}

QTEST_GUILESS_MAIN(TmcWordingTest)
#include "tst_tmc_wording.moc"
