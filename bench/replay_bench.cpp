// A recorded session replayed in the real main window as fast as possible: through the
// splitter, the handlers, the panes' stores, the counts, the TMC table and the status and
// history models, without painting (the window is not shown). Against it, the plain read of the
// same file with the session reader. Then seeks within the session: back from its end, which
// starts over and feeds up to the target, and forward from its start.
//
// The session is made here: an hour of a full 38400-baud line (3840 bytes a second), a 5 Hz
// receiver's NMEA 0183 cycles and eleven RDS frames a second, in the blocks the recorder writes
// (one per 20 ms of reads).
//
//   kelvora-bench-replay [--minutes N] [--runs N] [--keep FILE]

#include "main_window.h"
#include "pcapng.h"
#include "session_reader.h"
#include "session_replay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace kelvora;

namespace {

constexpr std::int64_t kLineBytesPerSecond = 3840; // 38400 baud, 8N1
constexpr std::int64_t kBlockMicros = 20'000;

std::string withChecksum(const std::string& body) {
    std::uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<std::uint8_t>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// One 200 ms cycle of a 5 Hz receiver at tenths of seconds since midnight.
std::string nmeaCycle(std::int64_t tenths) {
    char time[16];
    std::snprintf(time, sizeof time, "%02lld%02lld%02lld.%02lld", (long long)(tenths / 36000 % 24),
                  (long long)(tenths / 600 % 60), (long long)(tenths / 10 % 60),
                  (long long)(tenths % 10 * 10));
    const std::string t(time);
    std::string cycle;
    cycle += withChecksum("GPGGA," + t + ",5059.2510,N,00655.7216,E,1,08,0.9,52.3,M,47.1,M,,");
    cycle += withChecksum("GNGSA,A,3,02,11,12,18,20,21,26,31,,,,,1.3,0.7,1.1,1");
    cycle += withChecksum("GNGSA,A,3,69,71,75,81,82,85,,,,,,,1.3,0.7,1.1,2");
    cycle += withChecksum("GPGSV,3,1,09,02,10,251,27,03,13,343,24,11,27,214,35,12,45,123,39");
    cycle += withChecksum("GPGSV,3,2,09,18,27,071,36,20,69,023,43,21,45,127,39,26,33,300,41");
    cycle += withChecksum("GPGSV,3,3,09,31,07,076,31");
    cycle += withChecksum("GPRMC," + t + ",A,5059.2510,N,00655.7216,E,0.0,0.0,181226,,,A");
    cycle += withChecksum("GPVTG,0.0,T,,M,0.0,N,0.0,K,A");
    cycle += withChecksum("GPGLL,5059.2510,N,00655.7216,E," + t + ",A,A");
    cycle += withChecksum("GPZDA," + t + ",18,12,2026,00,00");
    return cycle;
}

// Frames as the simulator's station sends them: PS (0A), RadioText (2A) and TMC (8A) groups.
const std::array<std::array<std::uint8_t, 10>, 11> kFrames{{
    {0x3F, 0xD3, 0x92, 0x85, 0x4F, 0x40, 0x6C, 0x00, 0x76, 0x3F},
    {0x3F, 0xD3, 0x92, 0x05, 0x4A, 0x3E, 0x16, 0x20, 0x20, 0x3F},
    {0x3F, 0xD3, 0x92, 0x25, 0x52, 0x72, 0x6B, 0x65, 0x68, 0x3F},
    {0x3F, 0xD3, 0x92, 0x85, 0x46, 0xC0, 0x01, 0x01, 0x2D, 0x3F},
    {0x3F, 0xD3, 0x92, 0x05, 0x4F, 0x89, 0x24, 0x20, 0x20, 0x3F},
    {0x3F, 0xD3, 0x92, 0x85, 0x46, 0x52, 0xF0, 0x00, 0x00, 0x3F},
    {0x3F, 0xD3, 0x92, 0x05, 0x48, 0xE7, 0x69, 0x57, 0x44, 0x3F},
    {0x3F, 0xD3, 0x92, 0x85, 0x46, 0x09, 0x00, 0x20, 0x00, 0x3F},
    {0x3F, 0xD3, 0x92, 0x25, 0x53, 0x72, 0x3A, 0x20, 0x41, 0x3F},
    {0x3F, 0xD3, 0x92, 0x05, 0x49, 0x75, 0x7D, 0x52, 0x32, 0x3F},
    {0x3F, 0xD3, 0x92, 0x85, 0x41, 0x90, 0x01, 0x2E, 0xF2, 0x3F},
}};

struct Made {
    std::uint64_t fileBytes = 0;
    std::uint64_t lineBytes = 0;
    std::int64_t durationMicros = 0;
};

// The line's bytes in order, cut into the recorder's 20 ms blocks at the line's pace.
Made makeSession(const std::string& path, int minutes) {
    session::SessionInfo info;
    info.Port = "COM1";
    info.Device = "/dev/ttyUSB0";
    info.BaudRate = 38400;
    info.LineSettings = "8N1, no flow control";
    info.StartMicros = 1'797'000'000'000'000;
    info.Program = "kelvora-bench-replay";
    std::vector<std::uint8_t> out;
    session::pcapng::AppendHeader(info, out);
    std::vector<std::uint8_t> line;
    std::int64_t tenths = 8 * 36000;
    std::size_t frame = 0;
    const std::int64_t total = std::int64_t(minutes) * 60 * kLineBytesPerSecond;
    const std::int64_t perBlock = kLineBytesPerSecond * kBlockMicros / 1'000'000;
    Made made;
    std::size_t taken = 0;
    for (std::int64_t micros = kBlockMicros; made.lineBytes < std::uint64_t(total);
         micros += kBlockMicros) {
        while (line.size() - taken < std::size_t(perBlock)) {
            line.erase(line.begin(), line.begin() + std::ptrdiff_t(taken));
            taken = 0;
            const std::string cycle = nmeaCycle(tenths);
            tenths += 2;
            line.insert(line.end(), cycle.begin(), cycle.end());
            for (int i = 0; i < 2 || (tenths % 10 == 0 && i < 3); ++i, ++frame) {
                const auto& f = kFrames[frame % kFrames.size()];
                line.insert(line.end(), f.begin(), f.end());
            }
        }
        session::pcapng::AppendPacket(session::Direction::Received, info.StartMicros + micros,
                                      std::span(line).subspan(taken, std::size_t(perBlock)), out);
        taken += std::size_t(perBlock);
        made.lineBytes += std::uint64_t(perBlock);
        made.durationMicros = micros;
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    made.fileBytes = out.size();
    return made;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string spread(const std::vector<double>& v, const char* format) {
    char text[128];
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    std::string m, l, h;
    std::snprintf(text, sizeof text, format, median(v));
    m = text;
    std::snprintf(text, sizeof text, format, *low);
    l = text;
    std::snprintf(text, sizeof text, format, *high);
    h = text;
    return m + " (" + l + " to " + h + ", " + std::to_string(v.size()) + " runs)";
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

double rawReadSeconds(const std::string& path, std::uint64_t& bytes) {
    QElapsedTimer clock;
    clock.start();
    std::string error;
    auto reader = session::Reader::Open(path, error);
    session::Chunk chunk;
    bytes = 0;
    while (reader->Next(chunk))
        bytes += chunk.Bytes.size();
    return double(clock.nsecsElapsed()) / 1e9;
}

bool serveUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    loop.exec();
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int minutes = 60;
    int runs = 3;
    QString keep;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--minutes")
            minutes = args[i + 1].toInt();
        else if (args[i] == "--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == "--keep")
            keep = args[i + 1];
    }
    QTemporaryDir dir;
    const std::string path =
        keep.isEmpty() ? dir.filePath("hour.pcapng").toStdString() : keep.toStdString();
    const Made made = makeSession(path, minutes);
    std::printf("session: %d min of a full 38400-baud line, %.2f MB in the file, %.2f MB of line "
                "bytes\n",
                minutes, made.fileBytes / 1e6, made.lineBytes / 1e6);
    std::printf("load average before: %s\n", loadAverage().c_str());

    std::vector<double> raw, open, feed, seekBackMid, seekBackEnd, seekForward;
    for (int run = 0; run < runs; ++run) {
        std::uint64_t bytes = 0;
        raw.push_back(rawReadSeconds(path, bytes));

        TForm1 form;
        QElapsedTimer clock;
        clock.start();
        if (!form.OpenSession(QString::fromStdString(path)))
            return 1;
        SessionReplay* replay = form.GetReplay();
        replay->Pause();
        open.push_back(double(clock.nsecsElapsed()) / 1e9);
        replay->SeekTo(0);
        serveUntil([&] { return !replay->Seeking(); });
        clock.restart();
        replay->SetSpeed(session::ReplaySpeed::Fastest);
        replay->Play();
        serveUntil([&] { return replay->Ended() && !replay->Playing(); });
        feed.push_back(double(clock.nsecsElapsed()) / 1e9);

        for (auto [share, into] : {std::pair{0.5, &seekBackMid}, std::pair{0.999, &seekBackEnd}}) {
            replay->SeekTo(replay->Duration());
            serveUntil([&] { return !replay->Seeking(); });
            clock.restart();
            replay->SeekTo(std::int64_t(double(replay->Duration()) * share));
            serveUntil([&] { return !replay->Seeking(); });
            into->push_back(double(clock.nsecsElapsed()) / 1e9);
        }
        replay->SeekTo(0);
        serveUntil([&] { return !replay->Seeking(); });
        clock.restart();
        replay->SeekTo(replay->Duration());
        serveUntil([&] { return !replay->Seeking(); });
        seekForward.push_back(double(clock.nsecsElapsed()) / 1e9);
        std::fprintf(stderr, "run %d: feed %.2f s\n", run + 1, feed.back());
    }
    auto rate = [&](const std::vector<double>& seconds, double bytes) {
        std::vector<double> r;
        for (double s : seconds)
            r.push_back(bytes / s / 1e6);
        return r;
    };
    std::printf("raw read of the file (session reader, every chunk): %s MB/s of file\n",
                spread(rate(raw, double(made.fileBytes)), "%.0f").c_str());
    std::printf("open (reads the file once for its length): %s s\n", spread(open, "%.3f").c_str());
    std::printf("replay as fast as possible, not painted: %s MB/s of file, %s MB/s of line "
                "bytes\n",
                spread(rate(feed, double(made.fileBytes)), "%.1f").c_str(),
                spread(rate(feed, double(made.lineBytes)), "%.1f").c_str());
    std::printf("seek back from the end to the middle: %s s\n",
                spread(seekBackMid, "%.2f").c_str());
    std::printf("seek back from the end to 99.9 %%: %s s\n", spread(seekBackEnd, "%.2f").c_str());
    std::printf("seek forward from the start to the end: %s s\n",
                spread(seekForward, "%.2f").c_str());
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
