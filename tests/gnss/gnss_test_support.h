#pragma once

// Lines and field comparisons for the GNSS model tests: sentences are written without their
// checksum and get it here, so that the tables read like the NMEA 0183 examples they come
// from; comparisons name each field that differs.

#include "gnss_model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gnss_test {

using namespace kelvora::gnss;
using namespace std::chrono_literals;

// "$", the body, "*", its NMEA 0183 checksum (exclusive or of the body's bytes), CR LF.
inline QByteArray Line(std::string_view body) {
    unsigned sum = 0;
    for (const char c : body) {
        sum ^= static_cast<unsigned char>(c);
    }
    return QByteArray("$") + QByteArray(body.data(), static_cast<qsizetype>(body.size())) +
           QByteArray("*") + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() +
           QByteArray("\r\n");
}

inline TimePoint At(std::chrono::milliseconds sinceStart) {
    return TimePoint{} + sinceStart;
}

inline void FeedAll(Model& model, const QList<QByteArray>& lines, TimePoint now) {
    for (const QByteArray& line : lines) {
        model.Feed(std::string_view(line.constData(), static_cast<std::size_t>(line.size())), now);
    }
}

inline QString Text(const std::optional<double>& value) {
    return value ? QString::number(*value, 'g', 12) : QStringLiteral("unknown");
}
inline QString Text(const std::optional<int>& value) {
    return value ? QString::number(*value) : QStringLiteral("unknown");
}
inline QString Text(const std::optional<UtcTime>& time) {
    return time ? QStringLiteral("%1:%2:%3.%4")
                      .arg(time->hour, 2, 10, QChar('0'))
                      .arg(time->minute, 2, 10, QChar('0'))
                      .arg(time->second, 2, 10, QChar('0'))
                      .arg(time->millisecond, 3, 10, QChar('0'))
                : QStringLiteral("unknown");
}
inline QString Text(const std::optional<std::chrono::year_month_day>& date) {
    return date ? QStringLiteral("%1-%2-%3")
                      .arg(static_cast<int>(date->year()))
                      .arg(static_cast<unsigned>(date->month()))
                      .arg(static_cast<unsigned>(date->day()))
                : QStringLiteral("unknown");
}
inline QString Text(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}
inline QString Text(FixQuality quality) {
    return Text(Name(quality));
}
inline QString Text(System system) {
    return Text(Name(system));
}
inline QString Text(FixDimension dimension) {
    return Text(Name(dimension));
}
inline QString Text(DopSource source) {
    static const char* const kNames[] = {"none", "GSA", "GGA"};
    return QString::fromLatin1(kNames[static_cast<int>(source)]);
}
inline QString Text(const std::optional<std::chrono::milliseconds>& duration) {
    return duration ? QStringLiteral("%1 ms").arg(duration->count()) : QStringLiteral("unknown");
}

inline QString Text(int value) {
    return QString::number(value);
}
inline QString Text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString Text(const std::optional<bool>& value) {
    return value ? Text(*value) : QStringLiteral("unknown");
}
inline QString Text(std::uint8_t value) {
    return QString::number(value);
}

// Doubles agree to a billionth: the model reads decimals digit by digit, the tables write them
// as expressions.
inline bool Same(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 1e-9);
}
template <typename T> bool Same(const T& a, const T& b) {
    return a == b;
}

class Differences {
public:
    template <typename T> void Field(const char* name, const T& got, const T& want) {
        if (!Same(got, want)) {
            out_ << QStringLiteral("%1 is %2, want %3").arg(name, Text(got), Text(want));
        }
    }
    void Add(const QString& text) { out_ << text; }
    [[nodiscard]] QString Joined(const QString& prefix = {}) const {
        return out_.isEmpty() ? QString() : prefix + out_.join(QStringLiteral("; "));
    }

private:
    QStringList out_;
};

// Names every field of the fix that differs from what is wanted; empty when all agree.
inline QString FixDifferences(const Fix& got, const Fix& want) {
    Differences d;
    d.Field("dimension", got.dimension, want.dimension);
    d.Field("quality", got.quality, want.quality);
    d.Field("dopSource", got.dopSource, want.dopSource);
    d.Field("time", got.time, want.time);
    d.Field("date", got.date, want.date);
    d.Field("latitude", got.latitude, want.latitude);
    d.Field("longitude", got.longitude, want.longitude);
    d.Field("altitude", got.altitude, want.altitude);
    d.Field("geoidSeparation", got.geoidSeparation, want.geoidSeparation);
    d.Field("speed", got.speed, want.speed);
    d.Field("course", got.course, want.course);
    d.Field("pdop", got.pdop, want.pdop);
    d.Field("hdop", got.hdop, want.hdop);
    d.Field("vdop", got.vdop, want.vdop);
    return d.Joined();
}

inline QString Name(const SignalReport& satellite) {
    return QStringLiteral("%1 %2 signal %3")
        .arg(Text(satellite.system))
        .arg(satellite.svid)
        .arg(satellite.signal);
}

// Names each satellite missing, surplus, or with fields that differ, in the model's order;
// the time a satellite was seen is not compared.
inline QString SatelliteDifferences(std::span<const SignalReport> got,
                                    const QList<SignalReport>& want) {
    QStringList out;
    const qsizetype common = std::min<qsizetype>(static_cast<qsizetype>(got.size()), want.size());
    for (qsizetype i = 0; i < common; ++i) {
        const SignalReport& g = got[static_cast<std::size_t>(i)];
        const SignalReport& w = want[i];
        Differences d;
        d.Field("system", g.system, w.system);
        d.Field("svid", g.svid, w.svid);
        d.Field("signal", g.signal, w.signal);
        d.Field("elevation", g.elevation, w.elevation);
        d.Field("azimuth", g.azimuth, w.azimuth);
        d.Field("snr", g.snr, w.snr);
        d.Field("used", g.used, w.used);
        const QString text = d.Joined(Name(w) + QStringLiteral(": "));
        if (!text.isEmpty()) {
            out << text;
        }
    }
    for (qsizetype i = common; i < static_cast<qsizetype>(got.size()); ++i) {
        out << QStringLiteral("surplus %1").arg(Name(got[static_cast<std::size_t>(i)]));
    }
    for (qsizetype i = common; i < want.size(); ++i) {
        out << QStringLiteral("missing %1").arg(Name(want[i]));
    }
    return out.join('\n');
}

inline constexpr std::nullopt_t kUnknown = std::nullopt;

// A signal report; its used mark is unknown unless given, as without GSA.
inline SignalReport Sat(System system, int svid, std::optional<int> elevation,
                        std::optional<int> azimuth, std::optional<int> snr,
                        std::optional<bool> used = std::nullopt, int signal = 0) {
    SignalReport satellite;
    satellite.system = system;
    satellite.svid = static_cast<std::uint8_t>(svid);
    satellite.signal = static_cast<std::uint8_t>(signal);
    satellite.elevation = elevation;
    satellite.azimuth = azimuth;
    satellite.snr = snr;
    satellite.used = used;
    return satellite;
}

// One second of a multi-system receiver speaking NMEA 4.10, in the layout of the u-blox
// protocol description's examples: GPS, GLONASS and Galileo, one GSA per system with its
// system id, GSV per talker with signal id 1. The time is 08:35 plus the given seconds; SNR
// and position change a little from second to second, so that consecutive epochs differ.
inline QList<QByteArray> EpochLines(int second) {
    const int dayTime = 8 * 3600 + 35 * 60 + second;
    const std::string time = QStringLiteral("%1%2%3.00")
                                 .arg(dayTime / 3600 % 24, 2, 10, QChar('0'))
                                 .arg(dayTime / 60 % 60, 2, 10, QChar('0'))
                                 .arg(dayTime % 60, 2, 10, QChar('0'))
                                 .toStdString();
    const int wobble = second % 3;
    const std::string snr = std::to_string(44 + wobble);
    const std::string minutes = "17.1" + std::to_string(1399 + wobble);
    const auto line = [](const std::string& body) { return Line(body); };
    return {
        line("GNRMC," + time + ",A,47" + minutes + ",N,00833.91590,E,0.004,77.52,091202,,,A,V"),
        line("GNVTG,77.52,T,,M,0.004,N,0.008,K,A"),
        line("GNGGA," + time + ",47" + minutes + ",N,00833.91590,E,1,12,1.01,499.6,M,48.0,M,,"),
        line("GNGSA,A,3,23,29,07,08,09,18,,,,,,,1.94,1.18,1.54,1"),
        line("GNGSA,A,3,65,67,80,81,,,,,,,,,1.94,1.18,1.54,2"),
        line("GNGSA,A,3,09,04,,,,,,,,,,,1.94,1.18,1.54,3"),
        line("GPGSV,3,1,10,23,38,230," + snr + ",29,71,156,47,07,29,116,41,08,09,081,36,1"),
        line("GPGSV,3,2,10,10,07,189,20,05,05,220,,09,34,274,42,18,25,309,44,1"),
        line("GPGSV,3,3,10,26,82,187,,28,43,056,,1"),
        line("GLGSV,2,1,06,65,64,037,41,67,19,262,37,80,47,314," + snr + ",81,27,133,39,1"),
        line("GLGSV,2,2,06,88,11,025,,66,05,318,,1"),
        line("GAGSV,1,1,03,09,53,295," + snr + ",04,38,070,40,30,12,200,,7"),
        line("GNGLL,47" + minutes + ",N,00833.91590,E," + time + ",A,A"),
        line("GNZDA," + time + ",09,12,2002,00,00"),
    };
}

} // namespace gnss_test
