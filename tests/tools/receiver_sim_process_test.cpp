/*
 * Runs the receiver simulator as a child process and checks what arrives on its pseudo-terminal,
 * its stdout and its stderr. Each test builds a Sim from command-line options, and Open() has to
 * succeed before the port is written or read. Every byte read from the port goes into a raw buffer
 * and through a Splitter, which sorts it into text lines and binary frames for the tests to count
 * and inspect. Waiting is polling against a deadline, so those lists grow only inside Read() and
 * StdoutLine(). Terminate() yields the exit code and collects the summary from stderr.
 */
#include <QtTest>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <fcntl.h>
#include <functional>
#include <numeric>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

const QByteArray kStart = QByteArray::fromHex("FF56787856");
const QByteArray kStop = QByteArray::fromHex("FF53787853");
// The third byte is the frequency as an offset from 87.5 MHz in steps of 0.1 MHz: 0x81 is 129, and
// 875 + 129 = 1004, that is 100.4 MHz.
const QByteArray kTune1004 = QByteArray::fromHex("FF46817846");
const QByteArray kVtgOnceASecond = "$PSRF103,05,00,01,01*20\r\n";
// Has to name the same types as the pattern in ParseSummary(): a type missing there reads as -1 in
// the comparison of counts and fails the test.
const QStringList kTypes = {"GGA", "GSA", "GSV", "RMC", "VTG", "GLL", "ZDA"};

// Splits the byte stream as the tool does: 0x3F opens a frame, and a 0x3F closes it once the
// frame holds ten bytes; outside frames CR LF ends a line.
class Splitter {
public:
    // State is kept between calls, so a unit cut in two by a read is completed by the next call. A
    // line interrupted by a frame also stays in line_ and goes on after the frame has closed. A
    // unit that is still incomplete appears in neither list.
    void Feed(const QByteArray& bytes) {
        for (char byte : bytes) {
            if (inFrame_) {
                frame_.append(byte);
                // The size is tested after the byte is appended. A 0x3F among the data, say as the
                // sixth byte, leaves the size at 6 and does not close the frame; as the tenth byte
                // it does.
                if (byte == 0x3F && frame_.size() >= 10) {
                    frames.append(frame_);
                    frame_.clear();
                    inFrame_ = false;
                }
            } else if (byte == 0x3F) {
                frame_.append(byte);
                inFrame_ = true;
            } else {
                line_.append(byte);
                if (line_.endsWith("\r\n")) {
                    lines.append(line_);
                    line_.clear();
                }
            }
        }
    }

    QList<QByteArray> lines;
    QList<QByteArray> frames;

private:
    QByteArray line_;
    QByteArray frame_;
    bool inFrame_ = false;
};

// True only for a line that starts with "$", has a "*", two hexadecimal digits equal to the
// exclusive or of the bytes between the two, and then CR LF and nothing more. Noise lines without
// "$" are therefore never correct.
bool ChecksumCorrect(const QByteArray& line) {
    const qsizetype star = line.indexOf('*');
    if (!line.startsWith('$') || star < 0) {
        return false;
    }
    int sum = 0;
    for (qsizetype i = 1; i < star; ++i) {
        sum ^= static_cast<unsigned char>(line[i]);
    }
    bool ok = false;
    // toInt() runs first and sets ok, which is read only after the comparison. Without the test of
    // ok, unreadable digits would give 0 and match a sum of 0.
    return line.mid(star + 1, 2).toInt(&ok, 16) == sum && ok && line.mid(star + 3) == "\r\n";
}

// Skips "$" and the two letters of the talker, so "$GPGSV,..." gives "GSV". A line of another
// layout gives whatever stands at those places: "$PMTK010" gives "TK0", which matches no sentence
// type.
QString TypeOf(const QByteArray& line) {
    return QString::fromLatin1(line.mid(3, 3));
}

// The fields of a sentence after its address, without checksum and line end.
QList<QByteArray> FieldsOf(const QByteArray& line) {
    // The address "$GPGGA," takes seven characters, so index 0 is the first field after it. The
    // quality of a GGA sentence is therefore at index 5 here.
    return line.mid(7, line.indexOf('*') - 7).split(',');
}

// The casts keep a byte such as 0xD3 from becoming negative where char is signed; 0xD3 and 0x92
// then give 0xD392.
int PiOf(const QByteArray& frame) {
    return static_cast<unsigned char>(frame[1]) << 8 | static_cast<unsigned char>(frame[2]);
}

// A reply repeats the five command bytes from index 3 and is longer than ten bytes, the size of a
// frame with an RDS group. The size test comes first so that a group whose blocks happen to hold
// the same bytes is not taken for a reply.
bool IsReplyTo(const QByteArray& frame, const QByteArray& command) {
    return frame.size() > 10 && frame.mid(3, 5) == command;
}

// Passing the list's earlier size as from counts only the frames that came after a certain moment,
// such as a command. Replies do not count, as they are longer than ten bytes.
qsizetype TenByteFramesOf(const QList<QByteArray>& frames, int pi, qsizetype from = 0) {
    qsizetype count = 0;
    for (qsizetype i = from; i < frames.size(); ++i) {
        count += frames[i].size() == 10 && PiOf(frames[i]) == pi ? 1 : 0;
    }
    return count;
}

// The simulator as a child process, with the slave side of its pseudo-terminal opened the way
// the tool opens a port.
class Sim {
public:
    // start() returns before the program is up, so a failed start shows only when Open() finds no
    // line to read.
    explicit Sim(const QStringList& arguments) { process.start(SIM_PATH, arguments); }

    // Closes the port, then kills a child that is still running, as after a failed check that left
    // the test early. Waiting for its end matters because a QProcess must not be destroyed while
    // its process runs.
    ~Sim() {
        if (fd >= 0) {
            close(fd);
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    // A copy would hold the same descriptor and close it a second time.
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    // Reads the path and the ready line and opens the slave side raw.
    [[nodiscard]] bool Open() {
        // The two lines have to be read in this order: the path alone, then the ready line that
        // repeats it. For a path /dev/pts/4 the second is KELVORA_PORTS=COM1=/dev/pts/4. The port
        // is not open yet, so StdoutLine() leaves it alone here.
        const QByteArray path = StdoutLine(5000);
        const QByteArray ready = StdoutLine(5000);
        if (path.isEmpty() || ready != "KELVORA_PORTS=COM1=" + path) {
            qWarning() << "ready lines:" << path << ready;
            return false;
        }
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test, and
        // O_NONBLOCK keeps a read without data from blocking past the deadline.
        fd = open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios settings{};
        if (fd < 0 || tcgetattr(fd, &settings) != 0) {
            return false;
        }
        // In the default mode the terminal would echo, translate line ends and act on control
        // characters, which would change the binary frames in both directions.
        cfmakeraw(&settings);
        return tcsetattr(fd, TCSANOW, &settings) == 0;
    }

    [[nodiscard]] bool Send(const QByteArray& bytes) const {
        // A partial write also counts as failure, since half a command would not be recognised.
        return write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    }

    // Reads from the port for ms milliseconds, or until done() holds.
    bool Read(int ms, const std::function<bool()>& done = {}) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            // Slices of at most 50 ms let done() be tested often even while the port is silent.
            ReadPort(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 50)));
            if (done && done()) {
                return true;
            }
        }
        return !done;
    }

    // The next line on the simulator's stdout, without its line end, read while the port is
    // drained so that a simulator that never drops data does not stall; empty on time-out.
    QByteArray StdoutLine(int ms) {
        QDeadlineTimer deadline(ms);
        while (!process.canReadLine()) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) {
                return {};
            }
            if (fd >= 0) {
                ReadPort(10);
            }
            // No event loop runs here, so this call is what moves the child's output into the
            // buffer that canReadLine() looks at.
            process.waitForReadyRead(10);
        }
        return process.readLine().trimmed();
    }

    // SIGTERM; the exit code, or -1 if the process did not end normally.
    int Terminate() {
        process.terminate();
        if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        errors = process.readAllStandardError();
        return process.exitCode();
    }

    QProcess process;
    int fd = -1;
    // All bytes in the order of arrival, for tests that compare raw content or total silence;
    // units holds the same bytes already split.
    QByteArray received;
    Splitter units;
    QByteArray errors;

private:
    // Waits up to ms for data and takes at most 4096 bytes, so a longer backlog needs several
    // calls. A time-out, an error or an end of file leaves both buffers as they are.
    void ReadPort(int ms) {
        pollfd port{fd, POLLIN, 0};
        if (poll(&port, 1, ms) <= 0) {
            return;
        }
        char buffer[4096];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            const QByteArray bytes(buffer, count);
            received += bytes;
            units.Feed(bytes);
        }
    }
};

// The counts the simulator prints when it ends. An empty sent map means that the totals line was
// not found.
struct Summary {
    QMap<QString, int> sent;
    QMap<QString, int> good;
    QMap<QString, int> bad;
};

// With MultilineOption "^" and "$" match at each line, so the totals are found wherever they stand
// in the text. Capture 0 is the whole match, which is why the names are matched to captures from 1
// on.
Summary ParseSummary(const QByteArray& text) {
    Summary summary;
    const QRegularExpression sent(
        "^units sent: lines=(\\d+) frames=(\\d+) replies=(\\d+) noise=(\\d+) dropped=(\\d+)$",
        QRegularExpression::MultilineOption);
    const auto totals = sent.match(QString::fromLatin1(text));
    if (totals.hasMatch()) {
        const QStringList names = {"lines", "frames", "replies", "noise", "dropped"};
        for (int i = 0; i < names.size(); ++i) {
            summary.sent[names[i]] = totals.captured(i + 1).toInt();
        }
    }
    const QRegularExpression type("^(GGA|GSA|GSV|RMC|VTG|GLL|ZDA) good=(\\d+) bad=(\\d+)$",
                                  QRegularExpression::MultilineOption);
    for (const auto& match : type.globalMatch(QString::fromLatin1(text))) {
        summary.good[match.captured(1)] = match.captured(2).toInt();
        summary.bad[match.captured(1)] = match.captured(3).toInt();
    }
    return summary;
}

} // namespace

// QtTest runs each private slot as a test. A slot of the same name with _data runs before it and
// supplies the rows that QFETCH reads.
class ReceiverSimProcessTest : public QObject {
    Q_OBJECT

private slots:
    void nmeaFlowsThenTmcStartsOnCommand();
    void rateSentenceSwitchesVtgOn();
    void stopSilencesOutputAndSummaryCountsEveryUnit();
    void floodDeliversExactlyWhatItAnnounces_data();
    void floodDeliversExactlyWhatItAnnounces();
    void noFixAndBadChecksumsDoWhatTheySay_data();
    void noFixAndBadChecksumsDoWhatTheySay();
    void groupsComeAtTheRateOfRds();
    void allSystemsAndPiChangeReachThePort();
    void replayKeepsBytesAndBaudRate();
    void coldStartPrintsItsTimesAndLosesTheFix();
    void exitsOnStdinEofOnlyWhenAsked_data();
    void exitsOnStdinEofOnlyWhenAsked();
};

void ReceiverSimProcessTest::nmeaFlowsThenTmcStartsOnCommand() {
    Sim sim({"--seed", "11"});
    QVERIFY(sim.Open());
    // A whole second of NMEA: every type but VTG, GSV from GPS, GLONASS and Galileo.
    const QStringList expected = {"GGA", "GSA",   "GSV",   "RMC",  "GLL",
                                  "ZDA", "GPGSV", "GLGSV", "GAGSV"};
    QMap<QString, int> types;
    // Read() calls this again and again, so it counts afresh over all lines each time. Each line
    // counts under its type and under talker and type, "GSV" and "GPGSV", so one list can ask for
    // both.
    const auto countTypes = [&] {
        types.clear();
        for (const QByteArray& line : std::as_const(sim.units.lines)) {
            ++types[TypeOf(line)];
            ++types[QString::fromLatin1(line.mid(1, 5))];
        }
        return std::all_of(expected.begin(), expected.end(),
                           [&](const QString& type) { return types.value(type) > 0; });
    };
    QVERIFY2(sim.Read(2500, countTypes), qPrintable(QStringList(types.keys()).join(' ')));
    QVERIFY(sim.units.frames.isEmpty());
    for (const QByteArray& line : std::as_const(sim.units.lines)) {
        QVERIFY2(ChecksumCorrect(line), line.constData());
    }
    QCOMPARE(types.value("VTG"), 0);

    QVERIFY(sim.Send(kStart));
    const auto& frames = sim.units.frames;
    QVERIFY(sim.Read(2000, [&] { return TenByteFramesOf(frames, 0xD392) >= 3; }));
    QVERIFY2(IsReplyTo(frames.first(), kStart), frames.first().toHex(' ').constData());
    QCOMPARE(frames.first()[1], 'A');
    QCOMPARE(frames.first()[2], '\x06');
    // The upper five bits of block B hold group type and version. They are the upper five bits of
    // byte 3, and 0x80 >> 3 is 0x10, group 8A.
    const bool carriesTmc = std::any_of(frames.begin(), frames.end(), [](const QByteArray& f) {
        return f.size() == 10 && (static_cast<unsigned char>(f[3]) >> 3) == 0x10;
    });
    QVERIFY(carriesTmc);

    QVERIFY(sim.Send(kTune1004));
    // Send() reads nothing, so the size taken here still lies before any frame that answers the
    // command. The search below therefore cannot find an earlier frame.
    const qsizetype before = frames.size();
    QVERIFY(sim.Read(2000, [&] { return TenByteFramesOf(frames, 0xD391, before) >= 1; }));
    const auto reply = std::find_if(frames.begin() + before, frames.end(),
                                    [](const QByteArray& f) { return IsReplyTo(f, kTune1004); });
    QVERIFY(reply != frames.end());
    QCOMPARE(static_cast<unsigned char>(reply->at(8)), 0x81);
    QCOMPARE(sim.Terminate(), 0);
}

void ReceiverSimProcessTest::rateSentenceSwitchesVtgOn() {
    Sim sim({"--seed", "12"});
    QVERIFY(sim.Open());
    QVERIFY(sim.Send(kVtgOnceASecond));
    const auto& lines = sim.units.lines;
    QVERIFY(sim.Read(2500, [&] {
        return std::any_of(lines.begin(), lines.end(),
                           [](const QByteArray& line) { return TypeOf(line) == "VTG"; });
    }));
    for (const QByteArray& line : lines) {
        QVERIFY2(ChecksumCorrect(line), line.constData());
    }
    QCOMPARE(sim.Terminate(), 0);
}

void ReceiverSimProcessTest::stopSilencesOutputAndSummaryCountsEveryUnit() {
    Sim sim({"--seed", "4", "--bad-checksum", "40", "--start-rds"});
    QVERIFY(sim.Open());
    sim.Read(1500);
    QVERIFY(sim.Send(kStop));
    const auto& frames = sim.units.frames;
    // Groups may still arrive between the command and its reply. Only when the reply is the last
    // frame are the sizes taken below final.
    QVERIFY(sim.Read(2000, [&] { return !frames.isEmpty() && IsReplyTo(frames.last(), kStop); }));
    const qsizetype linesAtStop = sim.units.lines.size();
    const qsizetype bytesAtStop = sim.received.size();
    sim.Read(1200);
    QCOMPARE(sim.received.size(), bytesAtStop);

    QCOMPARE(sim.Terminate(), 0);
    const Summary summary = ParseSummary(sim.errors);
    QVERIFY2(!summary.sent.isEmpty(), sim.errors.constData());
    QMap<QString, int> good;
    QMap<QString, int> bad;
    for (const QByteArray& line : std::as_const(sim.units.lines)) {
        // The condition picks the map, and the type picks the counter in it.
        ++(ChecksumCorrect(line) ? good : bad)[TypeOf(line)];
    }
    for (const QString& type : kTypes) {
        QCOMPARE(summary.good.value(type, -1), good.value(type));
        QCOMPARE(summary.bad.value(type, -1), bad.value(type));
    }
    // With the seed fixed, the first sentences already hold both kinds.
    QVERIFY(std::accumulate(bad.begin(), bad.end(), 0) > 0);
    QVERIFY(std::accumulate(good.begin(), good.end(), 0) > 0);
    QCOMPARE(summary.sent["lines"], static_cast<int>(linesAtStop));
    QCOMPARE(summary.sent["frames"], static_cast<int>(TenByteFramesOf(frames, 0xD392)));
    QVERIFY(summary.sent["frames"] > 0);
    // The start came from --start-rds and not from a command, so the reply to stop is the single
    // one.
    QCOMPARE(summary.sent["replies"], 1);
    QCOMPARE(summary.sent["noise"], 0);
    QCOMPARE(summary.sent["dropped"], 0);
}

void ReceiverSimProcessTest::floodDeliversExactlyWhatItAnnounces_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withLines");
    QTest::addColumn<bool>("withFrames");
    QTest::newRow("mix") << QStringList{"--flood-kind", "mix"} << true << true;
    QTest::newRow("nmea") << QStringList{"--flood-kind", "nmea"} << true << false;
    QTest::newRow("frames") << QStringList{"--flood-kind", "frames"} << false << true;
    QTest::newRow("mix with noise") << QStringList{"--noise", "25"} << true << true;
}

// Holds the announced totals against the units that really arrive. The flood must wait for a first
// byte, then lines and frames together make exactly 1000, with noise counted on top.
void ReceiverSimProcessTest::floodDeliversExactlyWhatItAnnounces() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, withLines);
    QFETCH(bool, withFrames);
    Sim sim(QStringList{"--flood", "1000", "--wait-for-command", "--seed", "3"} + arguments);
    QVERIFY(sim.Open());
    sim.Read(200);
    QVERIFY(sim.received.isEmpty());

    QVERIFY(sim.Send(kStart)); // any byte starts the flood; commands are not answered
    const QByteArray done = sim.StdoutLine(10000);
    const QRegularExpression announced("^FLOOD_DONE lines=(\\d+) frames=(\\d+) noise=(\\d+)$");
    const auto match = announced.match(QString::fromLatin1(done));
    QVERIFY2(match.hasMatch(), done.constData());
    const int lines = match.captured(1).toInt();
    const int frames = match.captured(2).toInt();
    const int noise = match.captured(3).toInt();
    QCOMPARE(lines + frames, 1000);
    QCOMPARE(lines > 0, withLines);
    QCOMPARE(frames > 0, withFrames);

    const auto& units = sim.units;
    // Noise arrives as lines too, so it has to be added to the 1000 units. StdoutLine() has
    // drained the port while waiting, so part of them is already here. The 300 ms that follow let
    // surplus units turn up and break the exact counts.
    sim.Read(5000, [&] { return units.lines.size() + units.frames.size() >= 1000 + noise; });
    sim.Read(300);
    int sentences = 0;
    for (const QByteArray& line : units.lines) {
        if (line.startsWith('$')) {
            QVERIFY2(ChecksumCorrect(line), line.constData());
            ++sentences;
        } else {
            QVERIFY2(!line.chopped(2).contains('\r') && !line.contains('$'),
                     line.toHex(' ').constData());
        }
    }
    QCOMPARE(sentences, lines);
    QCOMPARE(static_cast<int>(units.lines.size()) - sentences, noise);
    QCOMPARE(static_cast<int>(units.frames.size()), frames);
    QCOMPARE(static_cast<int>(TenByteFramesOf(units.frames, 0xD392)), frames);
    QCOMPARE(noise > 0, arguments.contains("--noise"));
    QCOMPARE(sim.Terminate(), 0);
}

void ReceiverSimProcessTest::noFixAndBadChecksumsDoWhatTheySay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("noFix");
    QTest::addColumn<bool>("badChecksums");
    QTest::newRow("--no-fix") << QStringList{"--no-fix"} << true << false;
    QTest::newRow("--bad-checksum 100") << QStringList{"--bad-checksum", "100"} << false << true;
    QTest::newRow("both") << QStringList{"--no-fix", "--bad-checksum", "100"} << true << true;
}

void ReceiverSimProcessTest::noFixAndBadChecksumsDoWhatTheySay() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, noFix);
    QFETCH(bool, badChecksums);
    Sim sim(QStringList{"--seed", "6"} + arguments);
    QVERIFY(sim.Open());
    const auto& lines = sim.units.lines;
    QVERIFY(sim.Read(3500, [&] {
        return std::count_if(lines.begin(), lines.end(),
                             [](const QByteArray& line) { return TypeOf(line) == "ZDA"; }) >= 2;
    }));
    int inView = 0;
    for (const QByteArray& line : lines) {
        // A wrong checksum is still two upper-case hexadecimal digits.
        QVERIFY2(QRegularExpression("^\\$[A-Z]{5},[^*]*\\*[0-9A-F]{2}\r\n$")
                     .match(QString::fromLatin1(line))
                     .hasMatch(),
                 line.constData());
        // The two truth values have to differ: a checksum is correct exactly when no bad ones were
        // asked for.
        QVERIFY2(ChecksumCorrect(line) != badChecksums, line.constData());
        const QString type = TypeOf(line);
        const QList<QByteArray> fields = FieldsOf(line);
        if (type == "GSV") {
            // Each sentence of a GSV set repeats the number in view, so this sum is too large as a
            // count and serves only to show that it is above zero.
            inView += fields[2].toInt();
        }
        if (!noFix) {
            continue;
        }
        // NMEA 0183 without a fix: GGA quality 0, RMC and GLL status V, GSA mode 1.
        if (type == "GGA") {
            QCOMPARE(fields[5], QByteArray("0"));
        } else if (type == "RMC") {
            QCOMPARE(fields[1], QByteArray("V"));
        } else if (type == "GLL") {
            QCOMPARE(fields[5], QByteArray("V"));
        } else if (type == "GSA") {
            QCOMPARE(fields[1], QByteArray("1"));
        }
    }
    QVERIFY2(inView > 0, "no satellites in view");
    QCOMPARE(sim.Terminate(), 0);
}

void ReceiverSimProcessTest::groupsComeAtTheRateOfRds() {
    Sim sim({"--seed", "9", "--start-rds"});
    QVERIFY(sim.Open());
    const auto& frames = sim.units.frames;
    // What went out before the port was open arrives at once; the count starts after it.
    QVERIFY(sim.Read(2000, [&] { return !frames.isEmpty(); }));
    // Empties the backlog for half a second, so that the three seconds measured next hold only
    // groups sent in that time.
    sim.Read(500);
    // IEC 62106: 1187.5 bit/s in groups of 104 bits, 11.4 groups a second, 34 in 3 s. A busy
    // machine may delay one; the simulator never catches up in a burst.
    const qsizetype before = frames.size();
    sim.Read(3000);
    const qsizetype groups = frames.size() - before;
    QVERIFY2(groups >= 31 && groups <= 36, QByteArray::number(groups).constData());
    QCOMPARE(sim.Terminate(), 0);
}

void ReceiverSimProcessTest::allSystemsAndPiChangeReachThePort() {
    Sim sim({"--seed", "4", "--start-rds", "--all-systems", "--gn-gsv", "--pi-change", "2"});
    QVERIFY(sim.Open());
    const QStringList expected = {"GNGSV", "GAGSV", "GBGSV", "GQGSV"};
    QSet<QString> talkers;
    const auto& frames = sim.units.frames;
    // The talkers collect over the repeated calls, and the wait ends once every expected one and a
    // frame with the new PI have been seen.
    QVERIFY2(sim.Read(5000,
                      [&] {
                          for (const QByteArray& line : std::as_const(sim.units.lines)) {
                              talkers.insert(QString::fromLatin1(line.mid(1, 5)));
                          }
                          return talkers.contains(
                                     QSet<QString>(expected.begin(), expected.end())) &&
                                 TenByteFramesOf(frames, 0xD391) > 0;
                      }),
             qPrintable(QStringList(talkers.values()).join(' ')));
    // With --gn-gsv GPS and GLONASS share the GN set, so neither may also send one of its own.
    QVERIFY(!talkers.contains("GPGSV") && !talkers.contains("GLGSV"));
    for (const QByteArray& line : std::as_const(sim.units.lines)) {
        QVERIFY2(ChecksumCorrect(line), line.constData());
    }
    // WDR2 first, then after two seconds EINSLIVE on the same frequency, and WDR2 no more.
    const auto firstChanged = std::find_if(frames.begin(), frames.end(), [](const QByteArray& f) {
        return f.size() == 10 && PiOf(f) == 0xD391;
    });
    const qsizetype changedAt = firstChanged - frames.begin();
    QVERIFY(TenByteFramesOf(frames.mid(0, changedAt), 0xD392) >= 5);
    QCOMPARE(TenByteFramesOf(frames, 0xD392, changedAt), 0);
    QCOMPARE(sim.Terminate(), 0);
}

void ReceiverSimProcessTest::coldStartPrintsItsTimesAndLosesTheFix() {
    Sim sim({"--seed", "17", "--stand-still", "--ttff-cold", "3"});
    QVERIFY(sim.Open());
    const auto& lines = sim.units.lines;
    // Looks only at lines from the given index on, so that a fix from before the restart is not
    // taken for a new one. value(5) gives an empty field for lines that are too short, such as the
    // $PMTK ones.
    const auto ggaWithFix = [&](qsizetype from) {
        return std::any_of(lines.begin() + from, lines.end(), [](const QByteArray& line) {
            return TypeOf(line) == "GGA" && FieldsOf(line).value(5) == "1";
        });
    };
    QVERIFY(sim.Read(2500, [&] { return ggaWithFix(0); }));
    QVERIFY(sim.Send("$PMTK103*30\r\n"));
    const QRegularExpression resetLine(
        "^RESET cold at \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$");
    const QByteArray reset = sim.StdoutLine(3000);
    QVERIFY2(resetLine.match(QString::fromLatin1(reset)).hasMatch(), reset.constData());
    const qsizetype afterReset = lines.size();
    const QByteArray fix2d = sim.StdoutLine(6000);
    const QByteArray fix3d = sim.StdoutLine(3000);
    const QRegularExpression fixLine("^FIX ([23])d after (\\d+\\.\\d) s$");
    const auto first = fixLine.match(QString::fromLatin1(fix2d));
    const auto second = fixLine.match(QString::fromLatin1(fix3d));
    QVERIFY2(first.hasMatch() && first.captured(1) == "2", fix2d.constData());
    QVERIFY2(second.hasMatch() && second.captured(1) == "3", fix3d.constData());
    const double after2d = first.captured(2).toDouble();
    // The fix comes with the first cycle after the 3 s have passed, less than a second later. The
    // printed value has one decimal, so 3.96 may read 4.0, which the limit of 4.1 lets through.
    QVERIFY2(after2d >= 3.0 && after2d < 4.1, fix2d.constData());
    QCOMPARE(second.captured(2).toDouble(), after2d + 1.0);
    // The 3D fix is reported a cycle after the 2D one: read until its GSA has come.
    QVERIFY(sim.Read(3000, [&] {
        return ggaWithFix(afterReset) &&
               std::any_of(lines.begin() + afterReset, lines.end(), [](const QByteArray& line) {
                   return TypeOf(line) == "GSA" && FieldsOf(line).value(1) == "3";
               });
    }));

    // The receiver says it is up again, then reports no fix until the time has passed, then a
    // 2D and a 3D fix in GSA.
    const qsizetype startup = lines.indexOf("$PMTK010,001*2E\r\n");
    QVERIFY(startup >= 0);
    QCOMPARE(lines.value(startup - 1), QByteArray("$PMTK011,MTKGPS*08\r\n"));
    QStringList modes;
    for (qsizetype i = startup; i < lines.size(); ++i) {
        QVERIFY2(ChecksumCorrect(lines[i]), lines[i].constData());
        if (TypeOf(lines[i]) == "GGA") {
            modes.append(QString::fromLatin1(FieldsOf(lines[i]).value(5)));
        } else if (TypeOf(lines[i]) == "GSA" && FieldsOf(lines[i]).value(1) != "1") {
            modes.append("mode" + QString::fromLatin1(FieldsOf(lines[i]).value(1)));
        }
    }
    // Only first appearances remain, so the positions in the list tell which state was reached
    // first.
    modes.removeDuplicates();
    QVERIFY2(modes.startsWith("0") && modes.contains("mode2") && modes.contains("mode3") &&
                 modes.indexOf("mode2") < modes.indexOf("mode3"),
             qPrintable(modes.join(' ')));
    QCOMPARE(sim.Terminate(), 0);
}

void ReceiverSimProcessTest::replayKeepsBytesAndBaudRate() {
    QByteArray content;
    // Since 7 and 256 have no common factor, every byte value occurs within 256 steps. The replay
    // so contains 0x3F, CR and LF, and is compared as raw bytes, not as split units.
    for (int i = 0; i < 960; ++i) {
        content.append(static_cast<char>(i * 7 % 256));
    }
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(content), content.size());
    // Closing flushes the content before the simulator opens the file; the file itself lasts until
    // the object is destroyed.
    file.close();

    Sim sim({"--replay", file.fileName(), "--baud", "9600", "--wait-for-command"});
    QVERIFY(sim.Open());
    QElapsedTimer timer;
    // The clock starts before the byte that releases the replay, so the measured time cannot come
    // out shorter than the transfer.
    timer.start();
    QVERIFY(sim.Send("x"));
    const QByteArray done = sim.StdoutLine(5000);
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(done, QByteArray("REPLAY_DONE bytes=960"));
    // 960 bytes of ten bits each take one second at 9600 baud.
    QVERIFY2(elapsed >= 900 && elapsed < 3000, QByteArray::number(elapsed).constData());
    sim.Read(2000, [&] { return sim.received.size() >= content.size(); });
    QCOMPARE(sim.received, content);
    QCOMPARE(sim.Terminate(), 0);
}

void ReceiverSimProcessTest::exitsOnStdinEofOnlyWhenAsked_data() {
    QTest::addColumn<bool>("asked");
    QTest::newRow("with --exit-on-stdin-eof") << true;
    QTest::newRow("without") << false;
}

void ReceiverSimProcessTest::exitsOnStdinEofOnlyWhenAsked() {
    QFETCH(bool, asked);
    Sim sim(asked ? QStringList{"--exit-on-stdin-eof"} : QStringList{});
    QVERIFY(sim.Open());
    sim.process.closeWriteChannel();
    // Asked, the process has to end by itself within 5 s. Not asked, the wait has to run out after
    // 700 ms with the process still alive, and SIGTERM ends it.
    QCOMPARE(sim.process.waitForFinished(asked ? 5000 : 700), asked);
    if (!asked) {
        QCOMPARE(sim.Terminate(), 0);
        return;
    }
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    QVERIFY(sim.process.readAllStandardError().contains("units sent: lines="));
}

QTEST_GUILESS_MAIN(ReceiverSimProcessTest)
#include "receiver_sim_process_test.moc"
