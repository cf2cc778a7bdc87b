// A session written and read back: chunks gathered as promised, a file cut off by a crash read
// up to the cut, a damaged or hostile file refused at the byte where it breaks, and the file
// refused where it is no regular file.

#include "pcapng.h"
#include "session_reader.h"
#include "session_writer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kelvora::session;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A literal passed here is measured up to its first NUL, so test data written this way cannot
// contain a zero byte. Bytes such as \xFF are fine.
Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

SessionInfo Info() {
    SessionInfo info;
    info.Port = "COM3";
    info.Device = "/dev/pts/7";
    info.BaudRate = 38400;
    info.LineSettings = "8N1, no flow control";
    info.StartMicros = 1'797'000'000'123'456; // 2026-12-10
    info.Program = "Kelvora 0.6";
    return info;
}

// Holds its own copy of a chunk's bytes, because ReadAll reuses one Chunk for the whole reading.
// Micros counts from the start of the session.
struct Seen {
    Direction Dir;
    std::int64_t Micros;
    std::string Text;
};

// Next returns false at a proper end, at a cut and at damage alike, so callers look at Status()
// after this to tell which it was.
std::vector<Seen> ReadAll(Reader& reader) {
    std::vector<Seen> seen;
    Chunk chunk;
    while (reader.Next(chunk))
        seen.push_back(
            {chunk.Dir, chunk.Micros, std::string(chunk.Bytes.begin(), chunk.Bytes.end())});
    return seen;
}

// A file that cannot be opened gives no bytes rather than an error. The file is opened anew on
// each call, so a test can watch it grow.
Bytes FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A session in memory: the header and then one block per chunk, written as the writer does.
Bytes Encoded(const std::vector<Seen>& chunks, const SessionInfo& info = Info()) {
    Bytes out;
    pcapng::AppendHeader(info, out);
    for (const Seen& c : chunks) {
        // Chunk times are relative to the start, packet times absolute, hence the sum. Nothing is
        // gathered here: two reads close together stay two blocks, unlike with Writer::Add.
        const Bytes bytes = Text(c.Text);
        pcapng::AppendPacket(c.Dir, info.StartMicros + c.Micros, bytes, out);
    }
    return out;
}

// Overwrites four bytes in place, lowest first, as in a little-endian file. No length elsewhere is
// adjusted, which is what lets a test break one field alone.
void PutWord(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// pcapng written big-endian: every word and half of the little-endian form turned round.
Bytes BigEndian(const Bytes& little) {
    // Types, lengths and option codes are read from the little-endian original throughout; the
    // copy is already partly turned round and would give wrong steps.
    Bytes big = little;
    auto word = [&](std::size_t at) { std::reverse(big.begin() + at, big.begin() + at + 4); };
    auto half = [&](std::size_t at) { std::swap(big[at], big[at + 1]); };
    for (std::size_t at = 0; at < little.size();) {
        const std::uint32_t type = little[at] | little[at + 1] << 8 | little[at + 2] << 16 |
                                   std::uint32_t(little[at + 3]) << 24;
        const std::uint32_t length = little[at + 4] | little[at + 5] << 8 | little[at + 6] << 16 |
                                     std::uint32_t(little[at + 7]) << 24;
        word(at);
        word(at + 4);
        word(at + length - 4);
        // Starts at the block's closing length word, so the option loop below does not run unless
        // a branch moves it to where that block type's options begin.
        std::size_t options = at + length - 4;
        // Magic, two version halves, then the 64-bit section length. That length is turned as two
        // words that keep their places, which is right only while both halves are equal, as when
        // it is all ones.
        if (type == pcapng::kSectionHeader) {
            word(at + 8);
            half(at + 12);
            half(at + 14);
            word(at + 16);
            word(at + 20);
            options = at + 24;
        } else if (type == pcapng::kInterfaceDescription) {
            half(at + 8);
            half(at + 10);
            word(at + 12);
            options = at + 16;
        } else if (type == pcapng::kEnhancedPacket) {
            // Five words: interface, high and low half of the time, captured and original length.
            // The packet's data begins at 28 and is left alone, since bytes have no order to turn.
            for (std::size_t w = 8; w < 28; w += 4)
                word(at + w);
        }
        for (std::size_t o = options; o + 4 <= at + length - 4;) {
            const std::uint16_t code = little[o] | little[o + 1] << 8;
            const std::uint16_t size = little[o + 2] | little[o + 3] << 8;
            half(o);
            half(o + 2);
            // This value is one 64-bit number, so its eight bytes are reversed as a whole. The
            // values of other options are left as they are.
            if (code == pcapng::kIfSpeed)
                std::reverse(big.begin() + o + 4, big.begin() + o + 12);
            if (code == pcapng::kOptEnd)
                break;
            // An option's value is padded to a multiple of 4 and its length does not count the
            // padding: a size of 5 moves on by 4 + 8 = 12 bytes.
            o += 4 + ((size + 3u) & ~3u);
        }
        at += length;
    }
    return big;
}

} // namespace

// The tests reach the reader in two ways: through a file made by Writer, where gathering, closing
// and the file system matter, and through bytes built by Encoded and then altered, where the exact
// place of each field must be known.
class SessionFileTest : public QObject {
    Q_OBJECT

private slots:
    void writtenAndReadBack();
    void bigEndianFileRead();
    void cutOffFileReadUpToTheCut_data();
    void cutOffFileReadUpToTheCut();
    void damagedFileRefusedAtItsPlace_data();
    void damagedFileRefusedAtItsPlace();
    void aRewindMeetsTheSameDamage();
    void onlyRegularFilesWritten_data();
    void onlyRegularFilesWritten();
    void fileSizeLimitStopsTheRecordingAndKeepsWhatWasWritten();
    void wiresharkReadsTheFile();
};

void SessionFileTest::writtenAndReadBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath("drive.pcapng");
    std::string error;
    auto writer = Writer::Create(path.toStdString(), Info(), error);
    QVERIFY2(writer, error.c_str());
    // Reads within 20 ms of a run's first one join it and take the last one's time; a change of
    // direction or a later read starts a new block. Each write sent keeps its own.
    writer->Add(Direction::Received, 1000, Text("$GPGGA,1"));
    writer->Add(Direction::Received, 15000, Text("23*00\r\n"));
    // Only 6001 µs after the read before it, but 20001 after the run's first at 1000. The window
    // is measured from the first read, so this one starts a new block.
    writer->Add(Direction::Received, 21001, Text("?"));
    writer->Add(Direction::Sent, 30000, Text("\xFF\x46\x05\x78\x46"));
    writer->Add(Direction::Sent, 30000, Text("\xFF\x56\x78\x78\x56"));
    writer->Add(Direction::Received, 30001, Text("$GPRMC"));
    writer->Add(Direction::Received, 3'600'000'000, Text("late"));
    QCOMPARE(writer->DurationMicros(), 3'600'000'000);
    // Size and content are compared after Close, when the chunks still held by the writer have
    // gone to the file.
    QVERIFY(writer->Close(error));
    QCOMPARE(writer->Bytes(), std::uint64_t(FileBytes(path).size()));

    auto reader = Reader::Open(path.toStdString(), error);
    QVERIFY2(reader, error.c_str());
    const SessionInfo& info = reader->Info();
    QCOMPARE(info.Port, "COM3");
    QCOMPARE(info.Device, "/dev/pts/7");
    QCOMPARE(info.BaudRate, 38400u);
    QCOMPARE(info.LineSettings, "8N1, no flow control");
    QCOMPARE(info.StartMicros, Info().StartMicros);
    QCOMPARE(info.Program, "Kelvora 0.6");
    // Info() does not set the version, so this checks the default that SessionInfo brings along.
    QCOMPARE(info.FormatVersion, 1);
    const std::vector<Seen> seen = ReadAll(*reader);
    QCOMPARE(reader->Status(), Reader::End::Complete);
    QVERIFY(reader->Problem().empty());
    // Seven calls of Add give six chunks, as the first two reads were joined. The size is checked
    // before the loop because a failure here returns, so the loop cannot index past the end of
    // seen.
    QCOMPARE(seen.size(), std::size_t(6));
    const std::vector<Seen> expected = {{Direction::Received, 15000, "$GPGGA,123*00\r\n"},
                                        {Direction::Received, 21001, "?"},
                                        {Direction::Sent, 30000, "\xFF\x46\x05\x78\x46"},
                                        {Direction::Sent, 30000, "\xFF\x56\x78\x78\x56"},
                                        {Direction::Received, 30001, "$GPRMC"},
                                        {Direction::Received, 3'600'000'000, "late"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(seen[i].Dir, expected[i].Dir);
        QCOMPARE(seen[i].Micros, expected[i].Micros);
        QCOMPARE(seen[i].Text, expected[i].Text);
    }
    // A seek back to a remembered place gives the same chunks from there.
    reader->Rewind();
    Chunk chunk;
    QVERIFY(reader->Next(chunk) && reader->Next(chunk));
    // Position and last time are taken together, after two chunks and before the third is read;
    // SeekTo needs both to go on from the same place.
    const std::uint64_t third = reader->Position();
    const std::int64_t before = reader->LastMicros();
    QVERIFY(reader->Next(chunk));
    QCOMPARE(chunk.Dir, Direction::Sent);
    reader->SeekTo(third, before);
    QVERIFY(reader->Next(chunk));
    QCOMPARE(chunk.Micros, 30000);
}

void SessionFileTest::bigEndianFileRead() {
    // Data of three and five bytes makes both packets carry padding, and "abc" must come back in
    // its own order although the words around it were turned.
    const Bytes big = BigEndian(
        Encoded({{Direction::Received, 5, "abc"}, {Direction::Sent, 9, "\x01\x02\x03\x04\x05"}}));
    std::string error;
    auto reader = Reader::FromBytes(big, error);
    QVERIFY2(reader, error.c_str());
    QCOMPARE(reader->Info().BaudRate, 38400u);
    QCOMPARE(reader->Info().StartMicros, Info().StartMicros);
    const std::vector<Seen> seen = ReadAll(*reader);
    QCOMPARE(reader->Status(), Reader::End::Complete);
    QCOMPARE(seen.size(), std::size_t(2));
    QCOMPARE(seen[1].Dir, Direction::Sent);
    QCOMPARE(seen[1].Micros, 9);
    QCOMPARE(seen[0].Text, "abc");
}

// The last block has 36 bytes: 28 before the data, 4 of data, 4 of closing length. Keeping 30
// leaves two data bytes; keeping 6 leaves the type and half of the length.
void SessionFileTest::cutOffFileReadUpToTheCut_data() {
    QTest::addColumn<int>("keepOfLast"); // bytes of the last block that remain
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("end");
    QTest::newRow("whole") << 36 << 3 << int(Reader::End::Complete);
    QTest::newRow("inside its data") << 30 << 2 << int(Reader::End::CutOff);
    QTest::newRow("inside its length word") << 6 << 2 << int(Reader::End::CutOff);
    // With nothing left of the last block the file ends on a block boundary, which cannot be told
    // from a proper end, so it counts as complete with two chunks.
    QTest::newRow("before it") << 0 << 2 << int(Reader::End::Complete);
}

void SessionFileTest::cutOffFileReadUpToTheCut() {
    QFETCH(int, keepOfLast);
    QFETCH(int, chunks);
    QFETCH(int, end);
    Bytes bytes = Encoded({{Direction::Received, 1, "one"},
                           {Direction::Received, 2, "two"},
                           {Direction::Received, 3, "last"}}); // its block: 32 + 4 bytes
    bytes.resize(bytes.size() - 36 + keepOfLast);
    std::string error;
    auto reader = Reader::FromBytes(bytes, error);
    QVERIFY2(reader, error.c_str());
    QCOMPARE(int(ReadAll(*reader).size()), chunks);
    QCOMPARE(int(reader->Status()), end);
    if (end == int(Reader::End::CutOff))
        QVERIFY2(reader->Problem().find("byte " + std::to_string(bytes.size() - keepOfLast)) == 0,
                 reader->Problem().c_str());
}

void SessionFileTest::damagedFileRefusedAtItsPlace_data() {
    // A change to the bytes of a good file, whether the header already fails, and what the
    // problem says. The good file: header, then "one" (36 bytes), "two", "three".
    QTest::addColumn<int>("mutation");
    QTest::addColumn<bool>("headerFails");
    QTest::addColumn<int>("chunksBefore");
    QTest::addColumn<QString>("says");
    QTest::newRow("block length not a multiple of 4") << 0 << false << 1 << "no multiple of 4";
    QTest::newRow("block length huge") << 1 << false << 1 << "exceeds";
    QTest::newRow("lengths at both ends differ") << 2 << false << 1 << "differs";
    QTest::newRow("unknown interface") << 3 << false << 1 << "interface 5 of 2";
    QTest::newRow("time goes back") << 4 << false << 1 << "time goes back";
    QTest::newRow("packet longer than its block") << 5 << false << 1 << "in a block of";
    QTest::newRow("not pcapng") << 6 << true << 0 << "not a recorded session";
    QTest::newRow("pcapng of another program") << 7 << true << 0 << "not a recorded session";
    QTest::newRow("a newer format") << 8 << true << 0 << "newer";
    QTest::newRow("another link type") << 9 << true << 0 << "link type 1;";
    QTest::newRow("a second section") << 10 << false << 3 << "second section";
    QTest::newRow("empty file") << 11 << true << 0 << "not a recorded session";
}

void SessionFileTest::damagedFileRefusedAtItsPlace() {
    QFETCH(int, mutation);
    QFETCH(bool, headerFails);
    QFETCH(int, chunksBefore);
    QFETCH(QString, says);
    SessionInfo info = Info();
    Bytes header;
    pcapng::AppendHeader(info, header);
    Bytes bytes = Encoded({{Direction::Received, 10, "one"},
                           {Direction::Received, 20, "two"},
                           {Direction::Received, 30, "three"}});
    // The block of "one" takes 32 bytes plus its three data bytes padded to 4. Most of the changes
    // below hit the block after it, so one chunk is still read first.
    const std::size_t second = header.size() + 36; // the block of "two"
    std::size_t place = second;
    switch (mutation) {
    case 0:
        PutWord(bytes, second + 4, 38);
        break;
    case 1:
        // A multiple of 4, so that it gets past the check that case 0 is for and fails on its
        // size.
        PutWord(bytes, second + 4, 0x7FFFFFFC);
        break;
    case 2:
        // The closing length word of a 36-byte block lies at offset 32; the one at its front still
        // says 36.
        PutWord(bytes, second + 32, 40);
        break;
    case 3:
        PutWord(bytes, second + 8, 5);
        break;
    case 4:
        // Only the low half of the time is replaced. That works because start + 5 and start + 20
        // have the same high half; the result lies before the 10 of the first chunk.
        PutWord(bytes, second + 16, std::uint32_t(info.StartMicros + 5));
        break;
    case 5:
        // Captured and original length are changed alike, so the two agree with each other and
        // only the 36-byte block around them is too small.
        PutWord(bytes, second + 20, 200);
        PutWord(bytes, second + 24, 200);
        break;
    case 6:
        bytes[0] = 'G';
        break;
    case 7: {
        Bytes other;
        SessionInfo plain = info;
        pcapng::AppendHeader(plain, other);
        // The whole mark is searched for, as the program name in the header also begins with
        // "Kelvora". The header must contain it, since the result is used unchecked. Changing one
        // letter keeps all lengths valid, so the file is still sound pcapng.
        const std::string mark = "Kelvora session";
        auto at = std::search(other.begin(), other.end(), mark.begin(), mark.end());
        *at = 'k';
        bytes = other;
        break;
    }
    case 8:
        info.FormatVersion = 2;
        bytes = Encoded({}, info);
        break;
    case 9:
        // The section header's length, from its low two bytes, is also the offset of the first
        // interface block; the link type stands 8 bytes into that.
        bytes[(bytes[4] | bytes[5] << 8) + 8] = 1;
        break; // the first interface's link type
    case 10: {
        Bytes again;
        pcapng::AppendHeader(info, again);
        bytes.insert(bytes.end(), again.begin(), again.end());
        // The second header begins where the three good chunks end, so all three are read before
        // the reader stops.
        place = bytes.size() - again.size();
        break;
    }
    case 11:
        bytes.clear();
        break;
    }
    std::string error;
    auto reader = Reader::FromBytes(bytes, error);
    // When the header fails there is no reader to ask, and the reason comes through error instead.
    if (headerFails) {
        QVERIFY(!reader);
        QVERIFY2(QString::fromStdString(error).contains(says), error.c_str());
        return;
    }
    QVERIFY2(reader, error.c_str());
    QCOMPARE(int(ReadAll(*reader).size()), chunksBefore);
    QCOMPARE(reader->Status(), Reader::End::Damaged);
    const QString problem = QString::fromStdString(reader->Problem());
    // The colon belongs to the comparison: without it, a place of 12 would also match a problem at
    // byte 120.
    QVERIFY2(problem.startsWith(QString("byte %1: ").arg(place)), qPrintable(problem));
    QVERIFY2(problem.contains(says), qPrintable(problem));
}

// An interface described between chunks whose option runs past its block: a reading after a
// rewind stops there again, rather than passing it as an interface read before.
void SessionFileTest::aRewindMeetsTheSameDamage() {
    Bytes bytes = Encoded({{Direction::Received, 10, "one"}});
    Bytes header;
    pcapng::AppendHeader(Info(), header);
    const std::size_t firstInterface = bytes[4] | bytes[5] << 8;
    const std::size_t interfaceLength = bytes[firstInterface + 4] | bytes[firstInterface + 5] << 8;
    // A copy of the header's own first interface block, so that everything but the one changed
    // byte is valid.
    Bytes broken(header.begin() + long(firstInterface),
                 header.begin() + long(firstInterface + interfaceLength));
    // Options start 16 bytes into the block, and an option's length follows its two-byte code. The
    // block's own lengths stay right, so it is the option that fails.
    broken[16 + 2] = 0xF0; // the first option's length, if_name's
    const std::size_t place = bytes.size();
    bytes.insert(bytes.end(), broken.begin(), broken.end());
    // A good chunk after the damage: a pass that skipped the broken block would return two chunks
    // instead of one.
    pcapng::AppendPacket(Direction::Received, Info().StartMicros + 20, Text("two"), bytes);
    std::string error;
    auto reader = Reader::FromBytes(bytes, error);
    QVERIFY2(reader, error.c_str());
    for (int pass = 0; pass < 2; ++pass) {
        QCOMPARE(ReadAll(*reader).size(), std::size_t(1));
        QCOMPARE(reader->Status(), Reader::End::Damaged);
        // The place reported is the option's, 16 bytes into the block, and it must be the same on
        // both passes.
        QVERIFY2(reader->Problem().find("byte " + std::to_string(place + 16)) == 0,
                 reader->Problem().c_str());
        reader->Rewind();
    }
}

void SessionFileTest::onlyRegularFilesWritten_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << "new" << true;
    QTest::newRow("link to a file") << "link" << true;
    // Opening a FIFO for writing normally blocks until someone reads from it, and nobody does
    // here, so the refusal has to come without such a wait.
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("directory") << "dir" << false;
    QTest::newRow("dangling link") << "dangling" << false;
}

void SessionFileTest::onlyRegularFilesWritten() {
    QFETCH(QString, kind);
    QFETCH(bool, written);
    QTemporaryDir dir;
    const std::string path = dir.filePath("session.pcapng").toStdString();
    const std::string target = dir.filePath("target.pcapng").toStdString();
    if (kind == "link") {
        // The target already holds something that is no session, so reading it back below shows
        // that the old content was replaced.
        std::ofstream(target) << "old";
        QCOMPARE(symlink(target.c_str(), path.c_str()), 0);
    } else if (kind == "fifo") {
        QCOMPARE(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "dir") {
        QCOMPARE(mkdir(path.c_str(), 0700), 0);
    } else if (kind == "dangling") {
        // The directory "nowhere" does not exist either, so the target cannot be created through
        // the link.
        QCOMPARE(symlink(dir.filePath("nowhere/x").toLocal8Bit().constData(), path.c_str()), 0);
    }
    std::string error;
    auto writer = Writer::Create(path, Info(), error);
    QCOMPARE(bool(writer), written);
    if (!written) {
        QVERIFY(!error.empty());
        return;
    }
    writer->Add(Direction::Received, 1, Text("x"));
    QVERIFY(writer->Close(error));
    // For a link the target is read directly, which shows that the bytes went through the link.
    auto reader = Reader::Open(kind == "link" ? target : path, error);
    QVERIFY2(reader, error.c_str());
    QCOMPARE(ReadAll(*reader).size(), std::size_t(1));
    if (kind == "link") {
        struct stat info {};
        // lstat looks at the link itself, where stat would follow it. The link must survive, not
        // be replaced by a new file of its name.
        QCOMPARE(lstat(path.c_str(), &info), 0);
        QVERIFY(S_ISLNK(info.st_mode));
    }
}

void SessionFileTest::fileSizeLimitStopsTheRecordingAndKeepsWhatWasWritten() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("full.pcapng").toStdString();
    std::string error;
    auto writer = Writer::Create(path, Info(), error);
    QVERIFY2(writer, error.c_str());
    writer->Add(Direction::Received, 1, Text("kept"));
    // Let the first second's blocks reach the file, then cap the file just above them.
    QTRY_VERIFY_WITH_TIMEOUT(
        writer->Bytes() <= std::uint64_t(FileBytes(QString::fromStdString(path)).size()), 5000);
    const auto size = static_cast<rlim_t>(FileBytes(QString::fromStdString(path)).size());
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write goes past the limit. Ignored, it lets the
    // write fail with EFBIG, the "File too large" looked for below.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old;
    // The block for 4000 bytes needs 4032, so its beginning fits into the 100 left and the rest
    // does not. This is how the file comes to end in a cut block.
    capped.rlim_cur = size + 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &capped), 0);
    const Bytes big(4000, 'B');
    writer->Add(Direction::Received, 2'000'000, big);
    const bool closed = writer->Close(error);
    // The limit holds for the whole process, so it and the handler are restored before the result
    // is checked; a failing check returns and would leave them to the next test. Lowering only the
    // soft limit makes raising it again possible.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!closed);
    QVERIFY2(error.find("File too large") != std::string::npos, error.c_str());
    auto reader = Reader::Open(path, error);
    QVERIFY2(reader, error.c_str());
    const std::vector<Seen> seen = ReadAll(*reader);
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].Text, "kept");
    QCOMPARE(reader->Status(), Reader::End::CutOff);
}

// tshark, Wireshark's reader on the command line, sees each chunk with its port, direction (by
// interface), time and bytes.
void SessionFileTest::wiresharkReadsTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("for-wireshark.pcapng");
    std::string error;
    auto writer = Writer::Create(path.toStdString(), Info(), error);
    QVERIFY2(writer, error.c_str());
    writer->Add(Direction::Received, 250'000, Text("$GPGSA*00\r\n"));
    writer->Add(Direction::Sent, 1'500'000, Text("\xFF\x46\x05\x78\x46"));
    QVERIFY(writer->Close(error));
    QProcess tshark;
    tshark.start("tshark", {"-r", path, "-T", "fields", "-e", "frame.interface_id", "-e",
                            "frame.interface_name", "-e", "frame.time_epoch", "-e", "data"});
    // A missing tshark makes this false too, so the test then fails with the hint and is not
    // skipped.
    QVERIFY2(tshark.waitForFinished(30000), "tshark (scripts/setup.sh test installs it)");
    QCOMPARE(tshark.exitCode(), 0);
    const QStringList rows =
        QString::fromUtf8(tshark.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The start ends in .123456 s: 250'000 µs later is .373456, and 1'500'000 µs later is 1.623456
    // past the same second. Received data is on interface 0, sent on 1, and the bytes are in hex.
    QCOMPARE(rows, QStringList({"0\tCOM3\t1797000000.373456000\t2447504753412a30300d0a",
                                "1\tCOM3\t1797000001.623456000\tff46057846"}));
}

QTEST_GUILESS_MAIN(SessionFileTest)
#include "tst_session_file.moc"
