/*
 * Checks the parts of the receiver simulator directly, without a child process or a port:
 * sentences, satellites, RDS and TMC groups, commands, pacing and options. The time is an argument
 * of the calls and random choices come from a fixed seed, so a run needs no waiting and can be
 * repeated. UnitMaker's sentences are parsed into an Epoch and compared field by field, while RDS
 * groups are read back bit by bit or passed through the receiving side's decoders. Expected values
 * are written out or computed here by separate helpers, so that an error in the simulator's own
 * helpers is not repeated on both sides.
 */
#include "commands.h"
#include "gnss_sky.h"
#include "nmea.h"
#include "options.h"
#include "pacer.h"
#include "rds.h"
#include "rds_stream.h"
#include "units.h"
#include "wander.h"

#include "rds_charset.h"

#include "decoder.h"
#include "event_list.h"
#include "location_table.h"
#include "message_text.h"
#include "tmc_table.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <set>

using namespace kelvora;

// Lets a TmcIntent travel through the QVariant in which QtTest keeps its columns. The macro has to
// stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(kelvora::TmcIntent)

namespace {

// Goes by the length of the string and not by a terminating zero, so binary units with zero bytes
// stay whole.
QByteArray Bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

// The NMEA 0183 checksum computed here on its own: exclusive or from after "$" up to "*".
int XorBetweenDollarAndStar(const QByteArray& sentence) {
    int sum = 0;
    for (qsizetype i = 1; i < sentence.size() && sentence[i] != '*'; ++i) {
        sum ^= static_cast<unsigned char>(sentence[i]);
    }
    return sum;
}

// "$PMTK103" becomes "$PMTK103*30" with CR LF. The padding matters for sums below 16, which would
// otherwise have one digit only.
QByteArray WithChecksum(const QByteArray& sentence) {
    return sentence + '*' +
           QByteArray::number(XorBetweenDollarAndStar(sentence), 16)
               .rightJustified(2, '0')
               .toUpper() +
           "\r\n";
}

// Fields of a sentence without "$", checksum and line end.
QList<QByteArray> Fields(const QByteArray& sentence) {
    return sentence.mid(1, sentence.indexOf('*') - 1).split(',');
}

// ddmm.mmmm or dddmm.mmmm as degrees.
double Degrees(const QByteArray& field, int degreeDigits) {
    return field.left(degreeDigits).toDouble() + field.mid(degreeDigits).toDouble() / 60.0;
}

// One second of the receiver's sentences, each split into its fields, the address first.
struct Epoch {
    QList<QByteArray> gga;
    QList<QByteArray> rmc;
    QList<QByteArray> gll;
    QList<QByteArray> zda;
    QList<QList<QByteArray>> gsa;
    // GSV sets by talker, and "/" and the signal ID where the set has one.
    std::map<QByteArray, QList<QList<QByteArray>>> gsv;
    // The map sorts its keys alphabetically, so the order of sending needs a list of its own.
    QList<QByteArray> gsvOrder; // the sets' keys in sending order
};

// A GSV sentence ends with a signal ID (NMEA 0183 4.10) when one field is left over after the
// four fields of each satellite.
QByteArray GsvSetKey(const QList<QByteArray>& fields) {
    const QByteArray talker = fields[0].left(2);
    return (fields.size() - 4) % 4 == 1 ? talker + "/" + fields.last() : talker;
}

// The satellite numbers a GSV set may hold: each system's own range under its own talker;
// GPS 1 to 32 with SBAS 120 to 158 under GP; the common NMEA 0183 numbering under GN (GPS 1 to
// 32, SBAS 33 to 64, GLONASS 65 to 96).
QList<std::pair<int, int>> NumbersOfSet(const QByteArray& key) {
    static const std::map<QByteArray, QList<std::pair<int, int>>> kNumbers = {
        {"GP", {{1, 32}}},    {"GP/1", {{1, 32}, {120, 158}}},
        {"GP/8", {{1, 32}}},  {"GL", {{65, 96}}},
        {"GL/1", {{65, 96}}}, {"GA", {{1, 36}}},
        {"GA/7", {{1, 36}}},  {"GB/1", {{1, 63}}},
        {"GQ/1", {{1, 10}}},  {"GN", {{1, 96}}},
    };
    const auto found = kNumbers.find(key);
    // An unknown key gives no ranges, so any satellite in such a set fails the range check.
    return found == kNumbers.end() ? QList<std::pair<int, int>>{} : found->second;
}

// Sorts one second of sentences by the three letters after the talker. GSA and GSV sentences keep
// their order of sending; of the other types the last one stays. VTG is passed over, and a type
// that was not sent leaves its list empty.
Epoch ParseEpoch(const std::vector<Unit>& units) {
    Epoch epoch;
    for (const Unit& unit : units) {
        const QList<QByteArray> fields = Fields(Bytes(unit.bytes));
        const QByteArray formatter = fields[0].mid(2);
        if (formatter == "GGA") {
            epoch.gga = fields;
        } else if (formatter == "RMC") {
            epoch.rmc = fields;
        } else if (formatter == "GLL") {
            epoch.gll = fields;
        } else if (formatter == "ZDA") {
            epoch.zda = fields;
        } else if (formatter == "GSA") {
            epoch.gsa.append(fields);
        } else if (formatter == "GSV") {
            const QByteArray key = GsvSetKey(fields);
            // Has to come before the access by index below, which would create the key.
            if (!epoch.gsv.contains(key)) {
                epoch.gsvOrder.append(key);
            }
            epoch.gsv[key].append(fields);
        }
    }
    return epoch;
}

// The satellites of one GSV set: PRN to its SNR field, empty while the satellite is not tracked.
std::map<int, QByteArray> GsvSatellites(const QList<QList<QByteArray>>& set) {
    std::map<int, QByteArray> satellites;
    for (const QList<QByteArray>& sentence : set) {
        // The condition f + 3 < size keeps a trailing signal ID from being read as a satellite:
        // with nine fields, 4 + 3 < 9 holds and 8 + 3 < 9 does not.
        for (qsizetype f = 4; f + 3 < sentence.size(); f += 4) {
            satellites[sentence[f].toInt()] = sentence[f + 3];
        }
    }
    return satellites;
}

// IEC 62106 group type and version as block B bits 15..11 hold them: the type times two, plus
// one for version B.
constexpr int kGroup0A = 0;
constexpr int kGroup1A = 2;
constexpr int kGroup2A = 4;
constexpr int kGroup3A = 6;
constexpr int kGroup4A = 8;
constexpr int kGroup8A = 16;
constexpr int kGroup10A = 20;
constexpr int kGroup11A = 22;
constexpr int kGroup14A = 28;
constexpr int kGroup14B = 29;
constexpr int kGroup15A = 30;

// The time of the nth group after start, as RDS sends them: 104 bits at 1187.5 bit/s.
qint64 GroupTime(qint64 start, int n) {
    return start + static_cast<qint64>(n) * 208 / 2375;
}

// Varies one byte at a time and leaves the others at a valid tuning command. The first byte stays
// 0xFF, as it marks a command.
std::vector<CommandBytes> CommandsWithEveryByteValue() {
    std::vector<CommandBytes> commands;
    for (std::size_t position = 1; position < kCommandSize; ++position) {
        for (int value = 0; value < 256; ++value) {
            CommandBytes bytes = {0xFF, 0x46, 0x69, 0x78, 0x46};
            bytes[position] = static_cast<std::uint8_t>(value);
            commands.push_back(bytes);
        }
    }
    return commands;
}

} // namespace

// Each test stands alone: it makes its own UnitMaker, RdsStream or parser, so the order of the
// slots has no effect on the results.
class ReceiverSimUnitsTest : public QObject {
    Q_OBJECT

private slots:
    void sentencesAreWellFormed_data();
    void sentencesAreWellFormed();
    void gsvSplitsFourSatellitesPerSentence_data();
    void gsvSplitsFourSatellitesPerSentence();
    void positionIsFormattedAndMovesSlowly();
    void fixComesAndGoesInEverySentenceAlike_data();
    void fixComesAndGoesInEverySentenceAlike();
    void wanderSpreadAndMemoryAreAsStated_data();
    void wanderSpreadAndMemoryAreAsStated();
    void standingStillWandersAroundOnePoint();
    void outagesAndShadowFollowTheSurroundings_data();
    void outagesAndShadowFollowTheSurroundings();
    void restartHoldsTheFixForItsTime_data();
    void restartHoldsTheFixForItsTime();
    void satellitesMoveSlowlyAndSignalsChange_data();
    void satellitesMoveSlowlyAndSignalsChange();
    void aSecondOfSentencesLeavesMostOfTheLineFree_data();
    void aSecondOfSentencesLeavesMostOfTheLineFree();
    void badChecksumShareIsMarkedTruly_data();
    void badChecksumShareIsMarkedTruly();
    void noiseLinesStayCountable();

    void tmcGroupsCarryTheirIntent_data();
    void tmcGroupsCarryTheirIntent();
    void tmcScheduleFillsFortyLocationsGradually_data();
    void tmcScheduleFillsFortyLocationsGradually();
    void stationProgrammeCarriesEveryGroupType();
    void programmeItemNumberIsTheLocalQuarterHour_data();
    void programmeItemNumberIsTheLocalQuarterHour();
    void stationNamesItselfBeyondPs_data();
    void stationNamesItselfBeyondPs();
    void radioTextPlusTagsTitleAndArtist_data();
    void radioTextPlusTagsTitleAndArtist();
    void otherNetworksTellTheirNameAndFrequencies_data();
    void otherNetworksTellTheirNameAndFrequencies();
    void radioTextEndsWithCarriageReturn_data();
    void radioTextEndsWithCarriageReturn();
    void radioTextsSpeakG0_data();
    void radioTextsSpeakG0();
    void groupsCarryTheirPi_data();
    void groupsCarryTheirPi();
    void clockTimeTellsDateAndGermanOffset_data();
    void clockTimeTellsDateAndGermanOffset();
    void floodStreamMixesPsNameAndTmc();
    void tmcMessagesReadInPlainWordsWithTheSamples();
    void showcaseDecodesAsSent();
    void lostTmcGroupLeavesAnIncompleteMessage_data();
    void lostTmcGroupLeavesAnIncompleteMessage();

    void parserRecognisesCommands_data();
    void parserRecognisesCommands();
    void commandsDriveTheReceiverState();
    void replyFramesNeverCloseEarly();

    void pacerKeepsToTheBaudRate();
    void optionsAreValidated_data();
    void optionsAreValidated();
};

// The starting times are chosen for their dates. 1797468000 is 2026-12-17 00:40 UTC, 1797465000 is
// 50 minutes before it and crosses midnight within the two hours tested, and 1835395200 is
// 2028-02-29 00:00, the start of a leap day.
void ReceiverSimUnitsTest::sentencesAreWellFormed_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("allSystems");
    QTest::addColumn<bool>("sharedGn");
    // The GSV sets in sending order, and for system IDs 1, 2 ... the set of their satellites.
    QTest::addColumn<QByteArrayList>("sets");
    QTest::addColumn<QByteArrayList>("gsaSets");
    const QByteArrayList three = {"GP", "GL", "GA"};
    const QByteArrayList all = {"GP/1", "GP/8", "GL/1", "GA/7", "GB/1", "GQ/1"};
    const QByteArrayList allInSets = {"GP/1", "GL/1", "GA/7", "GB/1", "GQ/1"};
    QTest::newRow("seed 1, December 2026")
        << 1u << Q_INT64_C(1797468000) << false << false << three << three;
    QTest::newRow("seed 7, leap day 2028")
        << 7u << Q_INT64_C(1835395200) << false << false << three << three;
    QTest::newRow("seed 4242, near midnight")
        << 4242u << Q_INT64_C(1797465000) << false << false << three << three;
    QTest::newRow("all systems, seed 1")
        << 1u << Q_INT64_C(1797468000) << true << false << all << allInSets;
    QTest::newRow("all systems, seed 4242, near midnight")
        << 4242u << Q_INT64_C(1797465000) << true << false << all << allInSets;
    // GPS and GLONASS share one GN set of GSV sentences but keep a GSA sentence each. The GSA list
    // therefore names GN twice, for system IDs 1 and 2.
    QTest::newRow("three systems, shared GN set")
        << 7u << Q_INT64_C(1835395200) << false << true << QByteArrayList{"GN", "GA"}
        << QByteArrayList{"GN", "GN", "GA"};
    QTest::newRow("all systems, shared GN set")
        << 5u << Q_INT64_C(1797468000) << true << true
        << QByteArrayList{"GN", "GA/7", "GB/1", "GQ/1"}
        << QByteArrayList{"GN", "GN", "GA/7", "GB/1", "GQ/1"};
}

// Takes one second of sentences at 195 moments, checks each sentence by itself and then the second
// as a whole. The second part rests on relations between sentences: GSV sets are complete, GSA
// lists only what GSV shows as tracked, and GGA counts what GSA lists.
void ReceiverSimUnitsTest::sentencesAreWellFormed() {
    QFETCH(quint32, seed);
    QFETCH(qint64, start);
    QFETCH(bool, allSystems);
    QFETCH(bool, sharedGn);
    QFETCH(QByteArrayList, sets);
    QFETCH(QByteArrayList, gsaSets);
    UnitSettings settings{0.0, 0.0, seed};
    settings.systems = allSystems ? SkySystems::All : SkySystems::Three;
    settings.sharedGnGsv = sharedGn;
    UnitMaker maker(settings);
    int secondsOnL1AndL5 = 0;
    // Two hours in steps of 37 s: both day boundaries, satellites rising and setting.
    for (qint64 t = start; t < start + 7200; t += 37) {
        const std::vector<Unit> units = maker.Sentences(t, kAllSentences);
        for (const Unit& unit : units) {
            const QByteArray sentence = Bytes(unit.bytes);
            // Only GSV names the single system as talker; all other types combine the systems and
            // carry GN.
            if (unit.type != SentenceType::Gsv) {
                QVERIFY2(sentence.startsWith("$GN"), sentence.constData());
            }
            QVERIFY2(sentence.endsWith("\r\n"), sentence.constData());
            // NMEA 0183 allows 82 characters for a sentence, "$" and CR LF included.
            QVERIFY2(sentence.size() <= 82, sentence.constData());
            // A question mark is 0x3F, the byte that opens a binary frame on the same line, so a
            // sentence that held one would be torn apart by the reader.
            QVERIFY2(!sentence.contains('?'), sentence.constData());
            QCOMPARE(sentence.count("\r\n"), 1);
            // The checksum and line end take five characters, "*", two digits, CR and LF, and
            // nothing may stand between or after them.
            QCOMPARE(sentence.indexOf('*'), sentence.size() - 5);
            const QByteArray digits = sentence.mid(sentence.size() - 4, 2);
            QCOMPARE(digits, digits.toUpper());
            bool ok = false;
            QCOMPARE(digits.toInt(&ok, 16), XorBetweenDollarAndStar(sentence));
            QVERIFY(ok);
            QVERIFY(!unit.badChecksum);
            // The type given with the unit has to agree with the letters in the text, because the
            // counts kept per type rely on it.
            QCOMPARE(sentence.mid(3, 3), QByteArray(SentenceTypeName(unit.type).data(), 3));
            QCOMPARE(unit.trace, "NMEA " + unit.bytes.substr(0, unit.bytes.size() - 2) + "\n");
        }

        const Epoch epoch = ParseEpoch(units);
        // The sets of the layout, each complete: as many sentences as each says, numbered in
        // order, four satellites in each but the last, together the number in view, none
        // twice, each numbered in its set's range.
        QCOMPARE(epoch.gsvOrder, sets);
        for (const auto& [key, set] : epoch.gsv) {
            const auto total = static_cast<int>(set.size());
            const int inView = set.front()[3].toInt();
            // Adding 3 rounds the division up: 8 satellites need 2 sentences and 9 need 3. With
            // none in view one sentence is still sent, hence the lower limit of 1.
            QCOMPARE(total, std::max(1, (inView + 3) / 4));
            int listed = 0;
            for (int part = 0; part < total; ++part) {
                const QList<QByteArray>& sentence = set[part];
                QCOMPARE(sentence[1].toInt(), total);
                QCOMPARE(sentence[2].toInt(), part + 1);
                QCOMPARE(sentence[3].toInt(), inView);
                QCOMPARE(GsvSetKey(sentence), key);
                const auto blocks = static_cast<int>(sentence.size() - 4) / 4;
                // With nine in view the sentences hold 4, 4 and 1. The integer division above
                // drops a signal ID, which would otherwise count as a quarter of a satellite.
                QCOMPARE(blocks, std::min(4, inView - listed));
                listed += blocks;
            }
            QCOMPARE(listed, inView);
            const auto satellites = GsvSatellites(set);
            // The map holds each number once, so a smaller size here means that a satellite was
            // listed twice.
            QCOMPARE(static_cast<int>(satellites.size()), inView);
            const auto ranges = NumbersOfSet(key);
            for (const auto& [prn, snr] : satellites) {
                QVERIFY2(
                    std::any_of(ranges.begin(), ranges.end(),
                                [&](const auto& r) { return prn >= r.first && prn <= r.second; }),
                    key + " " + QByteArray::number(prn));
            }
        }
        // The EGNOS satellites, PRN 120, 123 and 136, under GP by their PRN, under GN in the
        // common numbering, PRN - 87.
        if (allSystems) {
            const QByteArray key = sharedGn ? "GN" : "GP/1";
            const int first = sharedGn ? 33 : 120;
            const int last = sharedGn ? 64 : 158;
            std::set<int> sbas;
            for (const auto& [prn, snr] : GsvSatellites(epoch.gsv.at(key))) {
                if (prn >= first && prn <= last) {
                    sbas.insert(prn);
                }
            }
            // Under GP the three numbers are 120, 123 and 136; under GN they are 33, 36 and 49.
            // The distances 3 and 16 are the same in both.
            QCOMPARE(sbas, (std::set<int>{first, first + 3, first + 16}));
        }
        // GPS satellites tracked on L5 are the same satellites as on L1, tracked there too.
        if (epoch.gsv.contains("GP/8")) {
            const auto l1 = GsvSatellites(epoch.gsv.at("GP/1"));
            bool both = false;
            for (const auto& [prn, snr] : GsvSatellites(epoch.gsv.at("GP/8"))) {
                QVERIFY2(l1.contains(prn), QByteArray::number(prn));
                // Both lists have to agree on whether a satellite is tracked, so a satellite
                // cannot have a signal strength on one frequency and none on the other.
                QCOMPARE(snr.isEmpty(), l1.at(prn).isEmpty());
                both = both || !snr.isEmpty();
            }
            secondsOnL1AndL5 += both ? 1 : 0;
        }
        // One GSA per system with its NMEA 0183 system ID, listing only tracked satellites of
        // the GSV set that holds the system; GGA counts them all.
        QCOMPARE(epoch.gsa.size(), gsaSets.size());
        int used = 0;
        for (qsizetype system = 0; system < gsaSets.size(); ++system) {
            const QList<QByteArray>& gsa = epoch.gsa[system];
            // The address, two mode fields, twelve places for satellites, three dilution values
            // and the system ID make 19 fields. Places without a satellite stay as empty fields,
            // so the system ID is always at index 18.
            QCOMPARE(gsa.size(), 19);
            QCOMPARE(gsa[18], QByteArray::number(system + 1));
            // For a shared GN set the GPS and the GLONASS sentence are both looked up in the same
            // set, which works because its numbers do not overlap.
            const auto inView = GsvSatellites(epoch.gsv.at(gsaSets[system]));
            for (qsizetype f = 3; f < 15; ++f) {
                if (gsa[f].isEmpty()) {
                    continue;
                }
                ++used;
                const auto satellite = inView.find(gsa[f].toInt());
                QVERIFY2(satellite != inView.end() && !satellite->second.isEmpty(),
                         gsa.join(',').constData());
            }
        }
        // The count in GGA covers all systems, so it is compared with the sum over all GSA
        // sentences and not with a single one.
        QCOMPARE(epoch.gga[7].toInt(), used);

        // The second's time and date, as the C library gives them, in RMC, GLL and ZDA.
        const auto seconds = static_cast<std::time_t>(t);
        std::tm utc{};
        // gmtime_r converts by the C library, so dates such as a leap day are checked against a
        // calendar other than the simulator's.
        gmtime_r(&seconds, &utc);
        const auto format = [&](const char* pattern) {
            char text[16];
            std::strftime(text, sizeof text, pattern, &utc);
            return QByteArray(text);
        };
        QCOMPARE(epoch.rmc[1], format("%H%M%S.00"));
        QCOMPARE(epoch.rmc[9], format("%d%m%y"));
        QCOMPARE(epoch.gll[5], format("%H%M%S.00"));
        QCOMPARE(epoch.zda[1], format("%H%M%S.00"));
        QCOMPARE(epoch.zda.mid(2, 3).join(','), format("%d,%m,%Y"));
    }
    if (sets.contains("GP/8")) {
        // Of the 195 moments more than 150 need a satellite tracked on both frequencies. Without
        // this limit the comparison above would also pass with an L5 set that was always empty.
        QVERIFY2(secondsOnL1AndL5 > 150, QByteArray::number(secondsOnL1AndL5).constData());
    }
}

// Covers the edges of the division by four: none, one, exactly one full sentence, one more than
// that and several full ones. The rows with a signal ID repeat some of these with one more field
// at the end.
void ReceiverSimUnitsTest::gsvSplitsFourSatellitesPerSentence_data() {
    QTest::addColumn<int>("satellites");
    QTest::addColumn<QList<int>>("blocksPerSentence");
    QTest::addColumn<QByteArray>("signalId"); // the last field of every sentence, if any
    QTest::newRow("none") << 0 << QList<int>{0} << QByteArray();
    QTest::newRow("one") << 1 << QList<int>{1} << QByteArray();
    QTest::newRow("exactly four") << 4 << QList<int>{4} << QByteArray();
    QTest::newRow("five") << 5 << QList<int>{4, 1} << QByteArray();
    QTest::newRow("twelve") << 12 << QList<int>{4, 4, 4} << QByteArray();
    QTest::newRow("none, signal L5-Q") << 0 << QList<int>{0} << QByteArray("8");
    QTest::newRow("five, signal L1 C/A") << 5 << QList<int>{4, 1} << QByteArray("1");
    QTest::newRow("eight, signal 7") << 8 << QList<int>{4, 4} << QByteArray("7");
}

// Calls the formatting alone with a sky made by hand, so each field's value is known in advance.
// Satellite numbers run from 1 upwards across the sentences, which shows that none is lost or
// repeated where one sentence ends and the next begins.
void ReceiverSimUnitsTest::gsvSplitsFourSatellitesPerSentence() {
    QFETCH(int, satellites);
    QFETCH(QList<int>, blocksPerSentence);
    QFETCH(QByteArray, signalId);
    // Every satellite tracked but the last one.
    std::vector<Satellite> sky;
    for (int i = 0; i < satellites; ++i) {
        sky.push_back(Satellite{i + 1, 10 + i, 30 * i, 40, true});
    }
    if (!sky.empty()) {
        // A satellite without signal strength has to keep its place with an empty last field.
        // Taking the last one puts this empty field at the end of a sentence, where it could most
        // easily be lost.
        sky.back().snr.reset();
        sky.back().used = false;
    }
    // The bodies come without "$" and checksum, so the address is the first field after splitting.
    const std::vector<std::string> bodies = GsvBodies(
        "GL", sky, signalId.isEmpty() ? std::nullopt : std::optional<int>(signalId.toInt()));
    QCOMPARE(static_cast<qsizetype>(bodies.size()), blocksPerSentence.size());
    int prn = 1;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        QList<QByteArray> fields = Bytes(bodies[i]).split(',');
        if (!signalId.isEmpty()) {
            // Taking the ID off here leaves four fields for each satellite, so the counts below
            // are the same with and without it.
            QCOMPARE(fields.takeLast(), signalId);
        }
        QCOMPARE(fields[0], QByteArray("GLGSV"));
        QCOMPARE(fields[1].toInt(), blocksPerSentence.size());
        QCOMPARE(fields[2].toInt(), static_cast<int>(i) + 1);
        // The number in view is sent with two digits, 5 as "05", while the numbers of the
        // sentences are compared as plain integers.
        QCOMPARE(fields[3], QByteArray::number(satellites).rightJustified(2, '0'));
        QCOMPARE(static_cast<int>(fields.size() - 4), 4 * blocksPerSentence[static_cast<int>(i)]);
        for (qsizetype f = 4; f < fields.size(); f += 4) {
            // Has to be read before the increment in the next line; afterwards prn already names
            // the following satellite.
            const bool last = prn == satellites;
            QCOMPARE(fields[f].toInt(), prn++);
            QCOMPARE(fields[f + 3], last ? QByteArray() : QByteArray("40"));
        }
    }
}

// Follows the simulated drive for ten minutes, second by second. The position is read back out of
// the text, so both the formatting and the motion are checked on what a receiver of the sentences
// would see.
void ReceiverSimUnitsTest::positionIsFormattedAndMovesSlowly() {
    constexpr double kMetresPerDegree = 111320.0;
    const qint64 start = 1797468000;
    double lastLatitude = 0.0;
    double lastLongitude = 0.0;
    for (qint64 t = start; t < start + 600; ++t) {
        const Fix fix = DriveAt(t, 3000);
        const QList<QByteArray> gga = Bytes(GgaBody("GN", fix, 8)).split(',');
        const QList<QByteArray> rmc = Bytes(RmcBody("GN", fix)).split(',');
        const QList<QByteArray> gll = Bytes(GllBody("GN", fix)).split(',');
        // Latitude, N, longitude and E stand one place later in RMC than in GGA, because the
        // status comes before them, and one place earlier in GLL.
        QCOMPARE(rmc.mid(3, 4), gga.mid(2, 4));
        QCOMPARE(gll.mid(1, 4), gga.mid(2, 4));
        QCOMPARE(gga[3], QByteArray("N"));
        QCOMPARE(gga[5], QByteArray("E"));
        const double latitude = Degrees(gga[2], 2);
        const double longitude = Degrees(gga[4], 3);
        // Four decimals of a minute resolve 0.0001 / 60, about 0.0000017 degrees, so a correct
        // field stays well within this limit.
        QVERIFY(std::abs(latitude - fix.latitude) < 1e-5);
        QVERIFY(std::abs(longitude - fix.longitude) < 1e-5);
        QVERIFY2(latitude > 50.9 && latitude < 51.3, gga[2].constData());
        QVERIFY2(longitude > 6.7 && longitude < 7.0, gga[4].constData());
        // The first second has no predecessor; compared with the zeros above it would give a step
        // of thousands of kilometres.
        if (t > start) {
            // cos(51 degrees) turns degrees of longitude into degrees of latitude.
            const double metres =
                std::hypot(latitude - lastLatitude, (longitude - lastLongitude) * 0.63) *
                kMetresPerDegree;
            // A step of 1 to 20 m in a second is a speed of 3.6 to 72 km/h, so the position
            // neither stands still nor jumps.
            QVERIFY2(metres > 1.0 && metres < 20.0, QByteArray::number(metres).constData());
        }
        lastLatitude = latitude;
        lastLongitude = longitude;
    }
}

void ReceiverSimUnitsTest::fixComesAndGoesInEverySentenceAlike_data() {
    QTest::addColumn<bool>("noFix");
    QTest::newRow("underpasses now and then") << false;
    QTest::newRow("never a fix") << true;
}

// Walks through ten minutes and takes the GGA quality as the truth for each second; all other
// sentences of that second have to agree with it. Seconds without a fix are gathered into spells,
// whose number and length are judged at the end.
void ReceiverSimUnitsTest::fixComesAndGoesInEverySentenceAlike() {
    QFETCH(bool, noFix);
    UnitSettings settings{0.0, 0.0, 21};
    settings.noFix = noFix;
    UnitMaker maker(settings);
    int fixSeconds = 0;
    int spellsEnded = 0;
    int spell = 0;
    int longestSpell = 0;
    int secondsTracking = 0;
    // Ten minutes, second by second.
    for (qint64 t = 1797468000; t < 1797468600; ++t) {
        const Epoch epoch = ParseEpoch(maker.Sentences(t, kAllSentences));
        // NMEA 0183: GGA quality 1 or 0, RMC and GLL status A or V, mode indicator A or N,
        // GSA mode 3 or 1; without a fix the position fields stay empty and none is used.
        const bool fix = epoch.gga[6] == "1";
        QVERIFY2(fix || epoch.gga[6] == "0", epoch.gga.join(',').constData());
        QCOMPARE(epoch.rmc[2], QByteArray(fix ? "A" : "V"));
        QCOMPARE(epoch.rmc[12], QByteArray(fix ? "A" : "N"));
        QCOMPARE(epoch.gll[6], QByteArray(fix ? "A" : "V"));
        QCOMPARE(epoch.gll[7], QByteArray(fix ? "A" : "N"));
        for (const QList<QByteArray>& gsa : epoch.gsa) {
            QCOMPARE(gsa[2], QByteArray(fix ? "3" : "1"));
        }
        // The fields are still there without a fix, only empty, so the indices of the later fields
        // do not shift.
        QCOMPARE(epoch.gga[2].isEmpty(), !fix);
        QCOMPARE(epoch.rmc[3].isEmpty(), !fix);
        QCOMPARE(epoch.gll[1].isEmpty(), !fix);
        if (!fix) {
            QCOMPARE(epoch.gga[7], QByteArray("00"));
        }
        // The satellites stay in view either way, and are tracked outside underpasses.
        int inView = 0;
        int tracked = 0;
        for (const auto& [talker, set] : epoch.gsv) {
            for (const auto& [prn, snr] : GsvSatellites(set)) {
                ++inView;
                tracked += snr.isEmpty() ? 0 : 1;
            }
        }
        QVERIFY2(inView >= 12, QByteArray::number(inView).constData());
        // Counts seconds in which any satellite at all has a signal strength. With noFix this has
        // to hold as well: the receiver tracks satellites and still reports no position.
        secondsTracking += tracked > 0 ? 1 : 0;

        if (fix) {
            ++fixSeconds;
            // A spell counts when the fix returns after it, so one that is still going on at the
            // end of the ten minutes is left out.
            spellsEnded += spell > 0 ? 1 : 0;
            longestSpell = std::max(longestSpell, spell);
            spell = 0;
        } else {
            ++spell;
        }
    }
    QVERIFY2(secondsTracking >= 540, QByteArray::number(secondsTracking).constData());
    if (noFix) {
        QCOMPARE(fixSeconds, 0);
        return;
    }
    // An underpass every two minutes for a few seconds, and after each the fix is back.
    QVERIFY2(spellsEnded >= 4 && spellsEnded <= 5, QByteArray::number(spellsEnded).constData());
    QVERIFY2(longestSpell >= 3 && longestSpell <= 10, QByteArray::number(longestSpell).constData());
    QVERIFY2(fixSeconds >= 540, QByteArray::number(fixSeconds).constData());
}

void ReceiverSimUnitsTest::wanderSpreadAndMemoryAreAsStated_data() {
    QTest::addColumn<uint>("seed");
    QTest::addColumn<double>("step");
    QTest::newRow("every second") << 1u << 1.0;
    QTest::newRow("another seed") << 77u << 1.0;
    // The process steps exactly over any gap: every 7 s gives the same statistics.
    QTest::newRow("every 7 s") << 5u << 7.0;
}

// Compares the measured spread and correlation of a long path with the settings that produced it.
// Both are statistics, so the path is long and the limits are a few per cent wide; the fixed seeds
// make the result the same on each run.
void ReceiverSimUnitsTest::wanderSpreadAndMemoryAreAsStated() {
    QFETCH(uint, seed);
    QFETCH(double, step);
    const WanderSettings settings;
    Wander wander(seed, settings);
    // About 4000 correlation times, so that the spread is known to a few per cent.
    const auto count = static_cast<std::size_t>(240000.0 / step);
    std::vector<Offset> path;
    for (std::size_t i = 0; i < count; ++i) {
        path.push_back(wander.At(1797468000.0 + static_cast<double>(i) * step));
    }
    // The pointer to a member chooses the axis, so one function serves east, north and up.
    const auto rms = [&](double Offset::*axis) {
        double sum = 0.0;
        for (const Offset& offset : path) {
            sum += offset.*axis * offset.*axis;
        }
        return std::sqrt(sum / static_cast<double>(path.size()));
    };
    // Correlation after one correlation time: e^-1 for a first-order Gauss-Markov process.
    const auto correlation = [&](double Offset::*axis) {
        // The lag is counted in samples and rounded to a whole one. With a step of 7 s it can miss
        // the correlation time by some seconds, which the limit of 0.06 further down has to cover.
        const auto lag = static_cast<std::size_t>(std::lround(settings.correlationSeconds / step));
        double product = 0.0;
        double square = 0.0;
        for (std::size_t i = 0; i + lag < path.size(); ++i) {
            product += path[i].*axis * path[i + lag].*axis;
            square += path[i].*axis * path[i].*axis;
        }
        // Dividing by the sum of squares removes the spread, so the axes can be compared with the
        // same value, e^-1 or about 0.37, although their sigmas may differ.
        return product / square;
    };
    const std::array<std::pair<double Offset::*, double>, 3> axes = {{
        {&Offset::east, settings.sigmaHorizontal},
        {&Offset::north, settings.sigmaHorizontal},
        {&Offset::up, settings.sigmaVertical},
    }};
    for (const auto& [axis, sigma] : axes) {
        const double spread = rms(axis);
        QVERIFY2(std::fabs(spread - sigma) < 0.06 * sigma, QByteArray::number(spread).constData());
        const double memory = correlation(axis);
        QVERIFY2(std::fabs(memory - std::exp(-1.0)) < 0.06, QByteArray::number(memory).constData());
    }
}

// Uses the wander through the whole chain of sentences: the deviation from a fixed point is worked
// out from the GGA text for an hour, and its spread and its largest step have to fit a receiver at
// rest.
void ReceiverSimUnitsTest::standingStillWandersAroundOnePoint() {
    UnitSettings settings{0.0, 0.0, 31};
    settings.standStill = WanderSettings{};
    // Outages are on by default. They would leave seconds with empty position fields, and each
    // second here has to have a fix.
    settings.surroundings.outages.reset();
    UnitMaker maker(settings);
    constexpr double kLatitude = 50.9413;
    constexpr double kLongitude = 6.9583;
    double sumSquares = 0.0;
    double largestStep = 0.0;
    std::optional<std::pair<double, double>> last;
    constexpr int kSeconds = 3600;
    for (qint64 t = 1797468000; t < 1797468000 + kSeconds; ++t) {
        const Epoch epoch = ParseEpoch(maker.Sentences(t, kAllSentences));
        QCOMPARE(epoch.gga[6], QByteArray("1"));
        // A degree of latitude is about 111320 m. A degree of longitude shrinks with the cosine of
        // the latitude, to about 0.63 of that here, which the next line takes into account.
        const double north = (Degrees(epoch.gga[2], 2) - kLatitude) * 111320.0;
        const double east =
            (Degrees(epoch.gga[4], 3) - kLongitude) * 111320.0 * std::cos(kLatitude * M_PI / 180.0);
        sumSquares += north * north + east * east;
        if (last) {
            // The distance from the previous second, kept as the maximum over the hour. The spread
            // alone would also come out right for a position that was thrown anew each second; a
            // small largest step rules that out.
            largestStep =
                std::max(largestStep, std::hypot(north - last->first, east - last->second));
        }
        last = {north, east};
        // At rest: no speed; HDOP of the sky's geometry, as an open sky gives.
        QCOMPARE(epoch.rmc[7], QByteArray("0.0"));
        const double hdop = epoch.gga[8].toDouble();
        QVERIFY2(hdop > 0.4 && hdop < 2.0, epoch.gga[8].constData());
    }
    // An hour is a few dozen correlation times: the spread near sqrt(2) * 2.5 m, each second's
    // step small, because the position wanders and does not jump.
    const double horizontal = std::sqrt(sumSquares / kSeconds);
    QVERIFY2(horizontal > 1.5 && horizontal < 5.5, QByteArray::number(horizontal).constData());
    QVERIFY2(largestStep < 2.5, QByteArray::number(largestStep).constData());
}

// A shadowFrom of -1 means that no shadow is set, and it also selects the short run of ten
// minutes. The limits on the number of outages allow for one that lies across the edge of the time
// window.
void ReceiverSimUnitsTest::outagesAndShadowFollowTheSurroundings_data() {
    QTest::addColumn<bool>("standStill");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("fewestOutages");
    QTest::addColumn<int>("mostOutages");
    QTest::addColumn<int>("longestOutage");
    QTest::addColumn<int>("shadowFrom");
    QTest::addColumn<int>("shadowTo");
    QTest::newRow("driving: an underpass every 2 min")
        << false << QStringList{} << 4 << 5 << 6 << -1 << -1;
    QTest::newRow("standing under open sky") << true << QStringList{} << 0 << 0 << 0 << -1 << -1;
    QTest::newRow("standing, 5 s lost every minute")
        << true << QStringList{"--outage", "60s:5s"} << 9 << 10 << 5 << -1 << -1;
    QTest::newRow("driving, 20 s lost every 5 min")
        << false << QStringList{"--outage", "300:20"} << 1 << 2 << 20 << -1 << -1;
    QTest::newRow("standing, shadow across north")
        << true << QStringList{"--shadow", "300-60"} << 0 << 0 << 0 << 300 << 60;
    QTest::newRow("standing, shadow in the east")
        << true << QStringList{"--shadow", "45-135"} << 0 << 0 << 0 << 45 << 135;
}

// Goes from the command-line options through ParseOptions() and SurroundingsChosen() into the
// sentences, so the reading of the options and their effect are checked together. One loop serves
// two questions: how often and how long the fix is lost, and which satellites the shadow hides.
void ReceiverSimUnitsTest::outagesAndShadowFollowTheSurroundings() {
    QFETCH(bool, standStill);
    QFETCH(QStringList, arguments);
    QFETCH(int, fewestOutages);
    QFETCH(int, mostOutages);
    QFETCH(int, longestOutage);
    QFETCH(int, shadowFrom);
    QFETCH(int, shadowTo);
    if (standStill) {
        arguments.append("--stand-still");
    }
    // Owns the text that the string views below point into, so it has to live as long as they do
    // and must not grow after they are made.
    std::vector<std::string> storage;
    for (const QString& argument : arguments) {
        storage.push_back(argument.toStdString());
    }
    const std::vector<std::string_view> views(storage.begin(), storage.end());
    const ParsedOptions parsed = ParseOptions(views);
    QVERIFY2(parsed.error.empty(), parsed.error.c_str());
    UnitSettings settings{0.0, 0.0, 41};
    settings.standStill = standStill ? std::optional(WanderSettings{}) : std::nullopt;
    settings.surroundings = parsed.options.SurroundingsChosen();
    UnitMaker maker(settings);
    const auto inShadow = [&](int azimuth) {
        // A sector with from above to runs through north. For 300-60 an azimuth of 330 or 20 lies
        // inside and 90 outside; for 45-135 the plain comparison holds.
        return shadowFrom <= shadowTo ? azimuth >= shadowFrom && azimuth <= shadowTo
                                      : azimuth >= shadowFrom || azimuth <= shadowTo;
    };
    int outages = 0;
    int spell = 0;
    int longest = 0;
    int hiddenInView = 0;
    int trackedOutside = 0;
    // Ten minutes, second by second; the shadow over several hours as satellites pass.
    const qint64 start = 1797468000;
    // Without a shadow 600 steps of one second catch each outage. With one, six hours in steps of
    // 30 s give 720 moments in which satellites move into the sector and out of it.
    const qint64 end = start + (shadowFrom < 0 ? 600 : 6 * 3600);
    for (qint64 t = start; t < end; t += shadowFrom < 0 ? 1 : 30) {
        const Epoch epoch = ParseEpoch(maker.Sentences(t, kAllSentences));
        const bool fix = epoch.gga[6] == "1";
        // spell goes up in each second without a fix, and only the first of them finds it at 0 and
        // counts an outage. With a fix the left side already decides, and the counter is not
        // touched.
        if (!fix && spell++ == 0) {
            ++outages;
        }
        spell = fix ? 0 : spell;
        longest = std::max(longest, spell);
        for (const auto& [key, set] : epoch.gsv) {
            for (const QList<QByteArray>& sentence : set) {
                for (qsizetype f = 4; f + 3 < sentence.size(); f += 4) {
                    const int elevation = sentence[f + 1].toInt();
                    const int azimuth = sentence[f + 2].toInt();
                    const bool tracked = !sentence[f + 3].isEmpty();
                    // Leaves out satellites above the shadow's upper edge, which it cannot hide,
                    // and those below 10 degrees, whose signal is not judged here.
                    if (shadowFrom < 0 || elevation >= GnssSky::kShadowTop || elevation < 10) {
                        continue;
                    }
                    if (inShadow(azimuth)) {
                        QVERIFY2(!tracked, sentence.join(',').constData());
                        ++hiddenInView;
                    } else {
                        trackedOutside += tracked ? 1 : 0;
                    }
                }
            }
        }
    }
    QVERIFY2(outages >= fewestOutages && outages <= mostOutages,
             QByteArray::number(outages).constData());
    // The longest spell has to match exactly and not just stay below a limit, so an outage that
    // ends a second early or late fails.
    QCOMPARE(longest, longestOutage);
    if (shadowFrom >= 0) {
        // Hidden satellites stay in view, so that a sky plot shows them; the rest is tracked.
        QVERIFY2(hiddenInView > 10, QByteArray::number(hiddenInView).constData());
        // A receiver that tracked nothing would also pass the check inside the shadow, so
        // satellites outside it have to be seen tracked.
        QVERIFY2(trackedOutside > 10, QByteArray::number(trackedOutside).constData());
    }
}

// Rows that use the defaults read them from TtffSettings, so they follow a change of those values.
// The last column tells whether the receiver still lists all satellites in view right after the
// restart; after a cold start it does not, as they are yet to be found.
void ReceiverSimUnitsTest::restartHoldsTheFixForItsTime_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("ttff");
    QTest::addColumn<bool>("listsBeforeAcquired");
    QTest::newRow("cold, default 32 s") << int(ResetKind::Cold) << TtffSettings{}.cold << false;
    QTest::newRow("cold, 50 s") << int(ResetKind::Cold) << 50.0 << false;
    QTest::newRow("warm, default 30 s") << int(ResetKind::Warm) << TtffSettings{}.warm << true;
    QTest::newRow("hot, default 1 s") << int(ResetKind::Hot) << TtffSettings{}.hot << true;
    QTest::newRow("hot, 2.5 s") << int(ResetKind::Hot) << 2.5 << true;
}

// Restarts a receiver that has a fix and follows it cycle by cycle until the fix is back. The
// outages are switched off, so that any second without a fix is due to the restart alone.
void ReceiverSimUnitsTest::restartHoldsTheFixForItsTime() {
    QFETCH(int, kind);
    QFETCH(double, ttff);
    QFETCH(bool, listsBeforeAcquired);
    UnitSettings settings{0.0, 0.0, 51};
    settings.standStill = WanderSettings{};
    settings.surroundings.outages.reset();
    UnitMaker maker(settings);
    const qint64 start = 1797468000;
    // With trackedOnly it counts the satellites that have a signal strength, otherwise all that
    // are listed.
    const auto countSatellites = [](const Epoch& epoch, bool trackedOnly) {
        int count = 0;
        for (const auto& [key, set] : epoch.gsv) {
            for (const auto& [prn, snr] : GsvSatellites(set)) {
                count += !trackedOnly || !snr.isEmpty() ? 1 : 0;
            }
        }
        return count;
    };
    const Epoch before = ParseEpoch(maker.Sentences(start, kAllSentences));
    QCOMPARE(before.gga[6], QByteArray("1"));
    const int inView = countSatellites(before, false);
    // A fix that was there from the beginning is no event; reports come only after a restart.
    QVERIFY(maker.TakeFixReports().empty());

    // The restart falls between two cycles, so the waiting time has to count from its true moment.
    // With 2.5 s the cycle at start + 2 is 1.6 s after it and has no fix, and the one at start + 3
    // is 2.6 s after it and has the first.
    const double resetAt = static_cast<double>(start) + 0.4;
    maker.Reset(static_cast<ResetKind>(kind), resetAt, ttff);
    int lastTracked = -1;
    std::vector<std::pair<int, qint64>> fixes; // GSA mode and cycle of the first fixes
    // Runs five cycles past the whole seconds of the waiting time, which leaves room for the first
    // two fixes and some after them.
    for (qint64 t = start + 1; t < start + 1 + static_cast<qint64>(ttff) + 5; ++t) {
        const Epoch epoch = ParseEpoch(maker.Sentences(t, kAllSentences));
        const bool fix = epoch.gga[6] == "1";
        QCOMPARE(fix, static_cast<double>(t) - resetAt >= ttff);
        if (!fix) {
            // NMEA 0183: quality 0, no position; satellites come as they are acquired.
            QVERIFY(epoch.gga[2].isEmpty());
            QCOMPARE(epoch.gsa.first()[2], QByteArray("1"));
            const int tracked = countSatellites(epoch, true);
            // Acquisition only adds satellites. The start value of -1 lets the first cycle pass
            // with none.
            QVERIFY(tracked >= lastTracked);
            lastTracked = tracked;
            // The list is compared only in the first cycle, before a cold start has had time to
            // find the satellites again.
            if (t == start + 1) {
                QCOMPARE(countSatellites(epoch, false) == inView, listsBeforeAcquired);
            }
        } else if (fixes.size() < 2) {
            fixes.push_back({epoch.gsa.first()[2].toInt(), t});
        }
    }
    // The first solution is 2D, the next 3D, and the reports give their true times.
    QCOMPARE(fixes.size(), std::size_t{2});
    QCOMPARE(fixes[0].first, 2);
    QCOMPARE(fixes[1].first, 3);
    QCOMPARE(fixes[1].second, fixes[0].second + 1);
    const std::vector<FixReport> reports = maker.TakeFixReports();
    QCOMPARE(reports.size(), std::size_t{2});
    for (std::size_t i = 0; i < 2; ++i) {
        QCOMPARE(reports[i].dimension, fixes[i].first);
        // The reported time runs to the cycle that brought the fix and not to the end of the
        // waiting time: in the example with 2.5 s it is 2.6 and not 2.5.
        QCOMPARE(reports[i].afterSeconds, static_cast<double>(fixes[i].second) - resetAt);
    }
    QVERIFY(reports[0].afterSeconds >= ttff && reports[0].afterSeconds < ttff + 1.0);
    // Taking the reports also removes them, so none is told twice.
    QVERIFY(maker.TakeFixReports().empty());
}

void ReceiverSimUnitsTest::satellitesMoveSlowlyAndSignalsChange_data() {
    QTest::addColumn<bool>("allSystems");
    QTest::newRow("GPS, GLONASS, Galileo") << false;
    QTest::newRow("all six systems") << true;
}

// Follows the sky directly, without sentences, for each of the 14400 seconds of four hours. Each
// satellite is compared with its own state one second before, which shows jumps, and the numbers
// seen over the whole time show that satellites rise.
void ReceiverSimUnitsTest::satellitesMoveSlowlyAndSignalsChange() {
    QFETCH(bool, allSystems);
    // Per system: its NMEA 0183 satellite numbers, how many are in view at once, and how many
    // others than those at the start come into view in four hours. The three EGNOS
    // satellites stay; QZSS has five satellites that pass slowly.
    struct Expected {
        int firstPrn;
        int lastPrn;
        std::size_t fewest;
        std::size_t most;
        std::size_t newcomers;
    };
    // The rows are reached by the numeric value of GnssSystem, so their order has to be that of
    // the enumeration.
    constexpr std::array<Expected, kGnssSystemCount> kExpected = {{
        {1, 32, 5, 14, 4},   // GPS
        {120, 158, 3, 3, 0}, // SBAS
        {65, 96, 5, 14, 4},  // GLONASS
        {1, 36, 5, 14, 4},   // Galileo
        {1, 63, 5, 14, 4},   // BeiDou
        {1, 10, 1, 5, 0},    // QZSS
    }};
    constexpr qint64 kStart = 1797468000;
    constexpr qint64 kSeconds = 4 * 3600;
    const GnssSky sky(5, allSystems ? SkySystems::All : SkySystems::Three);
    const std::vector<GnssSystem> systems =
        SystemsOf(allSystems ? SkySystems::All : SkySystems::Three);
    QCOMPARE(systems.size(), allSystems ? kGnssSystemCount : 3);
    std::array<std::map<int, Satellite>, kGnssSystemCount> before;
    std::array<std::set<int>, kGnssSystemCount> seen;
    std::array<std::size_t, kGnssSystemCount> atStart{};
    qint64 secondsWithNewSnr = 0;
    for (qint64 t = kStart; t < kStart + kSeconds; ++t) {
        const SkyView view = sky.At(t);
        bool snrChanged = false;
        for (GnssSystem system : kGnssSystems) {
            const auto index = static_cast<std::size_t>(system);
            const std::vector<Satellite>& satellites = view.Of(system);
            if (std::find(systems.begin(), systems.end(), system) == systems.end()) {
                // A system that was not asked for has to be present in the view as an empty list
                // and must not bring in satellites of its own.
                QVERIFY(satellites.empty());
                continue;
            }
            const Expected& expected = kExpected[index];
            QVERIFY2(satellites.size() >= expected.fewest && satellites.size() <= expected.most,
                     QByteArray::number(qulonglong(satellites.size())).constData());
            std::map<int, Satellite> now;
            for (const Satellite& satellite : satellites) {
                QVERIFY(satellite.prn >= expected.firstPrn && satellite.prn <= expected.lastPrn);
                QVERIFY(satellite.elevation >= 0 && satellite.elevation <= 90);
                QVERIFY(satellite.azimuth >= 0 && satellite.azimuth < 360);
                QVERIFY(!satellite.snr || (*satellite.snr >= 15 && *satellite.snr <= 55));
                // A satellite without signal strength cannot contribute to a position.
                QVERIFY(!satellite.used || satellite.snr);
                // SBAS satellites are listed and tracked but never count among those used for the
                // position.
                QVERIFY(!satellite.used || system != GnssSystem::Sbas);
                // A degree a second at most, where real satellites take minutes for one.
                if (const auto last = before[index].find(satellite.prn);
                    last != before[index].end()) {
                    QVERIFY(std::abs(satellite.elevation - last->second.elevation) <= 1);
                    const int turn = std::abs(satellite.azimuth - last->second.azimuth);
                    // Azimuths run in a circle. From 359 to 0 the plain difference is 359, and 360
                    // - 359 = 1 is the true turn.
                    QVERIFY(std::min(turn, 360 - turn) <= 1);
                    snrChanged = snrChanged || satellite.snr != last->second.snr;
                }
                seen[index].insert(satellite.prn);
                now[satellite.prn] = satellite;
            }
            if (t == kStart) {
                atStart[index] = now.size();
            }
            // Replaces the whole map and does not merge into it. A satellite that has set is gone
            // from it, so when it rises again it is not compared with a state from long ago.
            before[index] = std::move(now);
        }
        secondsWithNewSnr += snrChanged ? 1 : 0;
    }
    // In four hours satellites of every passing system set and others rose.
    for (GnssSystem system : systems) {
        const auto index = static_cast<std::size_t>(system);
        // seen includes the satellites of the first second, so the difference between the two is
        // the number that came into view later.
        QVERIFY2(seen[index].size() >= atStart[index] + kExpected[index].newcomers,
                 QByteArray::number(qulonglong(seen[index].size())).constData());
    }
    QVERIFY2(secondsWithNewSnr > kSeconds / 2, QByteArray::number(secondsWithNewSnr).constData());
}

void ReceiverSimUnitsTest::aSecondOfSentencesLeavesMostOfTheLineFree_data() {
    QTest::addColumn<bool>("allSystems");
    QTest::newRow("GPS, GLONASS, Galileo") << false;
    QTest::newRow("all six systems") << true;
}

// Measures the longest second over a whole day. The step of 61 s shifts the second within the
// minute each time and gives 1417 samples.
void ReceiverSimUnitsTest::aSecondOfSentencesLeavesMostOfTheLineFree() {
    QFETCH(bool, allSystems);
    // 38400 baud carries 3840 bytes a second; RDS adds 11.4 frames of ten bytes.
    constexpr std::size_t kLineBytes = 3840;
    constexpr std::size_t kRdsBytes = 114;
    UnitSettings settings{0.0, 0.0, 2};
    settings.systems = allSystems ? SkySystems::All : SkySystems::Three;
    UnitMaker maker(settings);
    std::size_t largest = 0;
    for (qint64 t = 1797468000; t < 1797468000 + 86400; t += 61) {
        std::size_t bytes = 0;
        for (const Unit& unit : maker.Sentences(t, kAllSentences)) {
            bytes += unit.bytes.size();
        }
        largest = std::max(largest, bytes);
    }
    // Half of 3840 is 1920 bytes; less the 114 for RDS, the sentences of a second have to stay
    // below 1806.
    QVERIFY2(largest + kRdsBytes < kLineBytes / 2,
             QByteArray::number(qulonglong(largest)).constData());
}

void ReceiverSimUnitsTest::badChecksumShareIsMarkedTruly_data() {
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("lowestShare");
    QTest::addColumn<double>("highestShare");
    QTest::newRow("none") << 0.0 << 0.0 << 0.0;
    QTest::newRow("all") << 100.0 << 1.0 << 1.0;
    QTest::newRow("thirty percent") << 30.0 << 0.2 << 0.4;
}

// Recomputes each checksum and compares the result with the unit's own mark, so the mark is
// checked for each sentence and not only as a share. The share is random for values between 0 and
// 100, which is why the row with 30 per cent allows 0.2 to 0.4.
void ReceiverSimUnitsTest::badChecksumShareIsMarkedTruly() {
    QFETCH(double, percent);
    QFETCH(double, lowestShare);
    QFETCH(double, highestShare);
    UnitMaker maker(UnitSettings{percent, 0.0, 9});
    int sentences = 0;
    int wrong = 0;
    for (qint64 t = 1797468000; t < 1797468100; ++t) {
        for (const Unit& unit : maker.Sentences(t, kAllSentences)) {
            const QByteArray sentence = Bytes(unit.bytes);
            const int sent = sentence.mid(sentence.indexOf('*') + 1, 2).toInt(nullptr, 16);
            const bool actuallyWrong = sent != XorBetweenDollarAndStar(sentence);
            // The summary of good and bad sentences can only be right if this mark is, so it must
            // never differ from the text.
            QCOMPARE(unit.badChecksum, actuallyWrong);
            wrong += actuallyWrong ? 1 : 0;
            ++sentences;
        }
    }
    const double share = static_cast<double>(wrong) / sentences;
    QVERIFY2(share >= lowestShare && share <= highestShare, QByteArray::number(share).constData());
}

// At 100 per cent noise follows after each unit, at 0 after none. The content is limited so that a
// reader can count each burst as exactly one line.
void ReceiverSimUnitsTest::noiseLinesStayCountable() {
    UnitMaker always(UnitSettings{0.0, 100.0, 5});
    for (int i = 0; i < 500; ++i) {
        const auto noise = always.NoiseAfterUnit();
        QVERIFY(noise.has_value());
        QCOMPARE(static_cast<int>(noise->kind), static_cast<int>(UnitKind::Noise));
        const QByteArray bytes = Bytes(noise->bytes);
        QVERIFY(bytes.endsWith("\r\n"));
        const QByteArray burst = bytes.chopped(2);
        QVERIFY2(burst.size() >= 3 && burst.size() <= 12, burst.toHex().constData());
        for (char c : burst) {
            // A 0x3F would open a frame, "$" would look like the start of a sentence, and CR or LF
            // inside could end the line too early.
            QVERIFY2(c != 0x3F && c != '$' && c != '\r' && c != '\n' && !(c >= 'A' && c <= 'Z'),
                     burst.toHex().constData());
        }
    }
    UnitMaker never(UnitSettings{0.0, 0.0, 5});
    for (int i = 0; i < 500; ++i) {
        QVERIFY(!never.NoiseAfterUnit().has_value());
    }
}

// The expected blocks are written out and not computed. In the first row C is direction 1 << 14,
// extent 1 << 11 and event 101, 0x4000 + 0x0800 + 0x65 = 0x4865, and D is the location, 12345 =
// 0x3039. Bit 3 in the low bits of B marks a single group; a first group has bit 15 of C set
// instead, 0xC865.
void ReceiverSimUnitsTest::tmcGroupsCarryTheirIntent_data() {
    QTest::addColumn<TmcIntent>("intent");
    QTest::addColumn<int>("lowBitsOfB");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("d");
    QTest::addColumn<QByteArray>("trace");
    QTest::newRow("single, location 12345")
        << TmcIntent{.kind = TmcKind::Single,
                     .location = 12345,
                     .direction = 1,
                     .extent = 1,
                     .event = 101}
        << 0x08 << 0x4865 << 0x3039 << QByteArray("TMC single loc=12345 dir=1 ext=1 event=101");
    QTest::newRow("single, all fields at their maximum")
        << TmcIntent{.kind = TmcKind::Single,
                     .location = 65535,
                     .direction = 0,
                     .extent = 7,
                     .event = 2047,
                     .sequence = 7}
        << 0x0F << 0x3FFF << 0xFFFF << QByteArray("TMC single loc=65535 dir=0 ext=7 event=2047");
    QTest::newRow("first group, location 1")
        << TmcIntent{.kind = TmcKind::First,
                     .location = 1,
                     .direction = 1,
                     .extent = 1,
                     .event = 101,
                     .sequence = 3}
        << 0x03 << 0xC865 << 0x0001 << QByteArray("TMC first loc=1 dir=1 ext=1 event=101");
    // The second-group bit, one group remaining, label 2 and the length make up block C: 0x4000 +
    // 0x1000 + 0x0200 + (10 << 3) = 0x5250. The length takes five bits, so 31 in the next row is
    // its maximum.
    QTest::newRow("label 2, length 10, second group")
        << TmcIntent{.kind = TmcKind::Label2,
                     .length = 10,
                     .sequence = 3,
                     .secondGroup = true,
                     .remaining = 1}
        << 0x03 << 0x5250 << 0x0000 << QByteArray("TMC label2 len=10");
    QTest::newRow("label 2, length 31")
        << TmcIntent{.kind = TmcKind::Label2, .length = 31, .sequence = 6, .remaining = 3} << 0x06
        << 0x32F8 << 0x0000 << QByteArray("TMC label2 len=31");
    // An event of 11 bits after the label does not fit into block C. Its upper eight go there and
    // the lower three to the top of D: 1373 = 171 * 8 + 5, so C ends in 0xAB and D is 5 << 13 =
    // 0xA000.
    QTest::newRow("label 9, event 1373")
        << TmcIntent{.kind = TmcKind::Label9, .event2 = 1373, .sequence = 3} << 0x03 << 0x09AB
        << 0xA000 << QByteArray("TMC label9 event2=1373");
    QTest::newRow("label 9, event 2047")
        << TmcIntent{.kind = TmcKind::Label9, .event2 = 2047, .sequence = 1, .secondGroup = true}
        << 0x01 << 0x49FF << 0xE000 << QByteArray("TMC label9 event2=2047");
    // The content has 28 bits, twelve in C and sixteen in D: 0x9ABCDEF is split into 0x9AB and
    // 0xCDEF. The upper four bits of C stay free for the position in the message.
    QTest::newRow("packed optional content, the last of two subsequent groups")
        << TmcIntent{.kind = TmcKind::Free, .sequence = 4, .remaining = 0, .content = 0x9ABCDEF}
        << 0x04 << 0x09AB << 0xCDEF << QByteArray("TMC free bits=9ABCDEF");
    QTest::newRow("tuning, variant 4") << TmcIntent{.kind = TmcKind::Tuning, .sequence = 4} << 0x14
                                       << 0x544D << 0x4320 << QByteArray("TMC tuning variant=4");
    QTest::newRow("tuning, variant 5") << TmcIntent{.kind = TmcKind::Tuning, .sequence = 5} << 0x15
                                       << 0x4E52 << 0x5720 << QByteArray("TMC tuning variant=5");
}

// Checks each group in three ways: against the literal blocks of the row, by taking the fields out
// again with shifts, and as the ten bytes of a frame. The second way shows that the fields do not
// run into each other at their maximum values.
void ReceiverSimUnitsTest::tmcGroupsCarryTheirIntent() {
    QFETCH(TmcIntent, intent);
    QFETCH(int, lowBitsOfB);
    QFETCH(int, c);
    QFETCH(int, d);
    QFETCH(QByteArray, trace);
    // FindStation() gives a null pointer for a frequency without a station, so only frequencies
    // known to have one may be dereferenced like this.
    const Station& station = *FindStation(980);
    const RdsGroup group = TmcGroup(station, intent);

    QCOMPARE(group.pi, quint16{0xD392});
    QCOMPARE(group.b >> 11, 0x10); // group type 8, version A
    // The lower five bits of block B belong to the group type. The bits above them hold the
    // programme type and the traffic flag of the station and are left out here.
    QCOMPARE(group.b & 0x1F, lowBitsOfB);
    QCOMPARE(static_cast<int>(group.c), c);
    QCOMPARE(static_cast<int>(group.d), d);
    QCOMPARE(Bytes(DescribeTmc(intent)), trace);

    // Read back as a receiving decoder does.
    const int tuning = group.b >> 4 & 1;
    const int singleGroup = group.b >> 3 & 1;
    const int firstGroup = group.c >> 15 & 1;
    switch (intent.kind) {
    case TmcKind::Single:
    case TmcKind::First:
        QCOMPARE(tuning, 0);
        QCOMPARE(singleGroup, intent.kind == TmcKind::Single ? 1 : 0);
        if (intent.kind == TmcKind::First) {
            QCOMPARE(firstGroup, 1);
        }
        QCOMPARE(static_cast<int>(group.d), static_cast<int>(intent.location));
        QCOMPARE(group.c >> 14 & 1, static_cast<int>(intent.direction));
        QCOMPARE(group.c >> 11 & 7, static_cast<int>(intent.extent));
        QCOMPARE(group.c & 0x7FF, static_cast<int>(intent.event));
        break;
    case TmcKind::Label2:
        // None of the three is negative, so a sum of 0 means that each of them is 0: neither
        // tuning information, nor a single group, nor a first group.
        QCOMPARE(tuning + singleGroup + firstGroup, 0);
        QCOMPARE(group.c >> 8 & 0xF, 2);
        QCOMPARE(group.c >> 3 & 0x1F, static_cast<int>(intent.length));
        QCOMPARE(group.c >> 14 & 1, intent.secondGroup ? 1 : 0);
        QCOMPARE(group.c >> 12 & 3, static_cast<int>(intent.remaining));
        break;
    case TmcKind::Label9:
        QCOMPARE(tuning + singleGroup + firstGroup, 0);
        QCOMPARE(group.c >> 8 & 0xF, 9);
        // The reverse of the split between C and D: 0xAB * 8 + (0xA000 >> 13) = 1368 + 5 = 1373.
        QCOMPARE((group.c & 0xFF) * 8 + (group.d >> 13), static_cast<int>(intent.event2));
        break;
    case TmcKind::Free:
        QCOMPARE(tuning + singleGroup + firstGroup, 0);
        QCOMPARE((group.c & 0xFFF) << 16 | group.d, static_cast<int>(intent.content));
        QCOMPARE(group.c >> 12 & 3, static_cast<int>(intent.remaining));
        break;
    case TmcKind::Tuning:
        QCOMPARE(tuning, 1);
        break;
    }

    const auto frame = GroupFrame(group);
    // Both delimiters are 0x3F, and between them PI, B, C and D follow with the high byte first,
    // which makes ten bytes.
    const std::array<std::uint8_t, 10> expected = {0x3F,
                                                   0xD3,
                                                   0x92,
                                                   static_cast<std::uint8_t>(group.b >> 8),
                                                   static_cast<std::uint8_t>(group.b),
                                                   static_cast<std::uint8_t>(c >> 8),
                                                   static_cast<std::uint8_t>(c),
                                                   static_cast<std::uint8_t>(d >> 8),
                                                   static_cast<std::uint8_t>(d),
                                                   0x3F};
    QVERIFY(frame == expected);
}

void ReceiverSimUnitsTest::tmcScheduleFillsFortyLocationsGradually_data() {
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 77") << 77u;
}

// Draws 600 messages and checks the shape of each one and its agreement with the first message for
// the same location. Tuning messages have no location and are passed over by the comparison.
void ReceiverSimUnitsTest::tmcScheduleFillsFortyLocationsGradually() {
    QFETCH(quint32, seed);
    TmcSchedule schedule(seed);
    std::map<int, std::vector<TmcIntent>> firstSeen;
    int tuningGroups = 0;
    int multiGroupMessages = 0;
    for (int message = 1; message <= 600; ++message) {
        const std::vector<TmcIntent> groups = schedule.NextMessage();
        QVERIFY(!groups.empty());
        const TmcIntent& head = groups.front();
        if (head.kind == TmcKind::Tuning) {
            QCOMPARE(groups.size(), std::size_t{1});
            QVERIFY(head.sequence == 4 || head.sequence == 5);
            ++tuningGroups;
            continue;
        }
        QVERIFY(head.kind == TmcKind::Single || head.kind == TmcKind::First);
        if (head.kind == TmcKind::Single) {
            QCOMPARE(groups.size(), std::size_t{1});
        } else {
            ++multiGroupMessages;
            QVERIFY(groups.size() >= 2 && groups.size() <= 3);
            // The number that ties the groups of a message together runs from 1 to 6, and all
            // groups of one message have to carry the same.
            QVERIFY(head.sequence >= 1 && head.sequence <= 6);
            for (std::size_t i = 1; i < groups.size(); ++i) {
                QVERIFY(groups[i].kind == TmcKind::Label2 || groups[i].kind == TmcKind::Label9);
                QCOMPARE(groups[i].sequence, head.sequence);
                QCOMPARE(groups[i].secondGroup, i == 1);
                // Counts down to 0 in the last group: in a message of three groups the second has
                // 1 and the third 0. This is how a decoder knows that the message is complete.
                QCOMPARE(static_cast<std::size_t>(groups[i].remaining), groups.size() - 1 - i);
            }
        }
        // A location's message is the same every time it comes round.
        const auto [known, added] = firstSeen.emplace(head.location, groups);
        if (!added) {
            const std::vector<TmcIntent>& before = known->second;
            QCOMPARE(groups.size(), before.size());
            QCOMPARE(static_cast<int>(head.kind), static_cast<int>(before[0].kind));
            QCOMPARE(head.direction, before[0].direction);
            QCOMPARE(head.extent, before[0].extent);
            QCOMPARE(head.event, before[0].event);
            // Starts at 1 because the head has been compared field by field above. The sequence
            // number is not compared at all, since it may differ from one round to the next.
            for (std::size_t i = 1; i < groups.size(); ++i) {
                QCOMPARE(static_cast<int>(groups[i].kind), static_cast<int>(before[i].kind));
                QCOMPARE(groups[i].length, before[i].length);
                QCOMPARE(groups[i].event2, before[i].event2);
            }
        }
        // After 40 messages at most six places may have appeared. A list that was full from the
        // start would leave nothing to watch as it fills.
        if (message == 40) {
            QVERIFY2(firstSeen.size() <= 6, QByteArray::number(qulonglong(firstSeen.size())));
        }
    }
    QCOMPARE(firstSeen.size(), TmcSchedule::kLocationCount);
    QVERIFY(tuningGroups > 0);
    QVERIFY(multiGroupMessages > 0);
}

// Passes the groups through the receiving side's table and words each message with the sample
// lists. This shows that each location and event the schedule uses is present in those files.
void ReceiverSimUnitsTest::tmcMessagesReadInPlainWordsWithTheSamples() {
    const std::string sample = KELVORA_SAMPLE_DIR;
    LoadNotes notes;
    const auto events = EventList::Load(sample + "/events.txt", notes);
    const auto locations = LocationTable::Load(sample + "/locations", notes);
    QVERIFY2(events && locations, notes.error.c_str());
    for (const quint32 seed : {1u, 77u}) {
        // The station's groups through the receiving side's own decoder.
        RdsStream stream(seed);
        KelvoraDataFunctions table;
        // 6000 groups are about 525 s of RDS, enough for each location to have come at least once,
        // as the count after the loop requires.
        for (int i = 0; i < 6000; ++i) {
            const StationGroup next = stream.Next(Stations().front(), GroupTime(1797468000, i));
            if (next.tmc) {
                table.DecodeTmcGroup(next.group.b, next.group.c, next.group.d);
            }
        }
        QCOMPARE(static_cast<std::size_t>(table.GetCount()), TmcSchedule::kLocationCount);
        // Without a name the sentence would give the bare number after the word location or event,
        // so a match means that a code is not in the sample files.
        const QRegularExpression fallback("\\b(location|event) \\d");
        // Places in the table count from 1.
        for (int place = 1; place <= table.GetCount(); ++place) {
            const TmcMessage& message = table.Message(place);
            const QString sentence =
                QString::fromStdString(MessageSentence(message, {&*events, &*locations}));
            QVERIFY2(!fallback.match(sentence).hasMatch(), qPrintable(sentence));
            // An extent names a stretch from a secondary location that the table holds.
            QCOMPARE(sentence.contains(" to "), message.Extent > 0);
        }
    }
}

namespace {

// The station's groups 8A, 88 ms apart, through an ALERT-C decoder with the sample events.
struct DecodedStream {
    // A loseEvery of 0 loses nothing. The decoder gets the address of the event list held in this
    // object, so events is declared before decoder and outlives it.
    explicit DecodedStream(std::uint32_t seed, std::uint32_t loseEvery = 0) : stream(seed) {
        LoadNotes notes;
        events = EventList::Load(KELVORA_SAMPLE_DIR "/events.txt", notes);
        // Ends the program at once, because the next line dereferences the list and a failed check
        // in here would not stop the calling test.
        if (!events) {
            qFatal("%s", notes.error.c_str());
        }
        decoder.SetEventList(&*events);
        stream.LoseTmcGroup(loseEvery);
    }
    // The times begin at zero on each call while the stream goes on, so a second call on the same
    // object would send the decoder back in time.
    void run(int groups) {
        for (int i = 0; i < groups; ++i) {
            const StationGroup next = stream.Next(Stations().front(), GroupTime(1797468000, i));
            if (next.tmc) {
                decoder.Feed(next.group.b, next.group.c, next.group.d,
                             alertc::TimePoint{} + std::chrono::milliseconds(88) * i);
            }
        }
    }

    RdsStream stream;
    std::optional<EventList> events;
    alertc::Decoder decoder;
};

// Whether the decoded message is the showcase message, field by field.
bool SameAsSent(const alertc::Message& message, const TmcShowcaseMessage& sent) {
    if (message.location != sent.head.location || message.negative != (sent.head.direction == 1) ||
        message.extent != sent.head.extent || message.event != sent.head.event ||
        message.multiGroup != (sent.head.kind == TmcKind::First) ||
        message.fieldCount != sent.fields.size()) {
        return false;
    }
    for (std::size_t i = 0; i < sent.fields.size(); ++i) {
        if (static_cast<int>(message.fields[i].label) != sent.fields[i].label ||
            message.fields[i].value != sent.fields[i].value) {
            return false;
        }
    }
    return true;
}

} // namespace

// Follows five known messages through the stream and the decoder and looks at two results: what is
// still stored at the end, and what the history says about messages that were replaced or
// cancelled.
void ReceiverSimUnitsTest::showcaseDecodesAsSent() {
    for (const quint32 seed : {1u, 77u}) {
        DecodedStream decoded(seed);
        // 3000 groups, some 1100 of them 8A: every showcase message several times over.
        decoded.run(3000);
        const std::vector<TmcShowcaseMessage>& showcase = decoded.stream.Showcase();
        QCOMPARE(showcase.size(), std::size_t{5});
        const alertc::Decoder& decoder = decoded.decoder;
        QCOMPARE(decoder.Counts().incompleteMessages, 0u);
        // With nothing lost there can be no message that lacks a group and no group that lacks its
        // message.
        QCOMPARE(decoder.Counts().orphanGroups, 0u);

        const auto stored = [&](const TmcShowcaseMessage& sent) {
            return std::ranges::any_of(decoder.Messages(), [&](const alertc::StoredMessage& m) {
                return SameAsSent(m.message, sent) && m.message.complete;
            });
        };
        // The second message stays; of the first and fourth, sent in turn for the same
        // location, direction and update class, one stands; the third is cancelled each round.
        QVERIFY(stored(showcase[1]));
        // Comparing two truth values with != is an exclusive or: exactly one of the two may be
        // stored, and which one depends on where the stream stopped.
        QVERIFY(stored(showcase[0]) != stored(showcase[3]));
        QVERIFY(!stored(showcase[2]));
        QVERIFY(!stored(showcase[4]));

        bool replaced = false;
        bool cancelled = false;
        for (std::size_t i = 0; i < decoder.HistorySize(); ++i) {
            const alertc::ManagementRecord& record = decoder.History(i);
            // The flags gather over the whole history, since one matching record is enough. Both
            // sides of a record are compared, the old message and the one that took its place.
            replaced |= record.outcome == alertc::Outcome::Replaced &&
                        SameAsSent(record.old, showcase[0]) && SameAsSent(record.by, showcase[3]);
            cancelled |= record.outcome == alertc::Outcome::Cancelled &&
                         SameAsSent(record.old, showcase[2]) && SameAsSent(record.by, showcase[4]);
            // The schedule's own messages are never replaced or cancelled.
            QVERIFY(record.outcome != alertc::Outcome::Replaced ||
                    SameAsSent(record.old, showcase[0]) || SameAsSent(record.old, showcase[3]));
            QVERIFY(record.outcome != alertc::Outcome::Cancelled ||
                    SameAsSent(record.old, showcase[2]));
        }
        QVERIFY(replaced);
        QVERIFY(cancelled);
    }
}

void ReceiverSimUnitsTest::lostTmcGroupLeavesAnIncompleteMessage_data() {
    QTest::addColumn<quint32>("every");
    QTest::newRow("none lost") << 0u;
    QTest::newRow("every multi-group message") << 1u;
    QTest::newRow("every third") << 3u;
}

// Compares the number of incomplete messages with the share that was lost on purpose. Only
// messages of several groups take part, as a single group cannot be incomplete.
void ReceiverSimUnitsTest::lostTmcGroupLeavesAnIncompleteMessage() {
    QFETCH(quint32, every);
    DecodedStream decoded(5, every);
    decoded.run(3000);
    const alertc::TmcCounts& counts = decoded.decoder.Counts();
    const std::uint64_t multiGroup = counts.completeMessages + counts.incompleteMessages;
    // A floor for the sample: with few such messages the limits below would allow almost any
    // result.
    QVERIFY(multiGroup > 100);
    if (every == 0) {
        QCOMPARE(counts.incompleteMessages, 0u);
        return;
    }
    // Each lost group leaves its message incomplete, and only those.
    QVERIFY2(counts.incompleteMessages >= multiGroup / every - 1 &&
                 counts.incompleteMessages <= multiGroup / every + 1,
             qPrintable(QString("%1 of %2").arg(counts.incompleteMessages).arg(multiGroup)));
    // An incomplete message is kept and marked, not thrown away, so the listener still gets what
    // did arrive.
    QVERIFY(std::ranges::any_of(decoded.decoder.Messages(), [](const alertc::StoredMessage& m) {
        return m.message.multiGroup && !m.message.complete;
    }));
}

void ReceiverSimUnitsTest::stationProgrammeCarriesEveryGroupType() {
    // 2026-12-17 00:40:00 UTC, the start of a tenth minute: a traffic announcement for the
    // first 30 s. 200 s of groups cross three minute edges and a change of RadioText.
    constexpr qint64 kStart = 1797468000;
    // 2280 groups take 2280 * 208 / 2375, about 199.7 s, which is the 200 s the rates below are
    // divided by.
    constexpr int kGroups = 2280;
    for (const Station& station : Stations()) {
        RdsStream stream(8);
        std::map<int, int> groupsOfType;
        // Underscores mark places that no group has filled. A segment that never comes therefore
        // shows in the comparison, as it would not if spaces were used.
        std::string ps(8, '_');
        std::array<std::uint16_t, 4> afPairs{};
        std::array<std::string, 2> radioTexts = {std::string(64, '_'), std::string(64, '_')};
        std::array<int, 2> systemVariants{};
        // A value of -1 means that the segment was never received, which neither 0 nor 1 could
        // tell.
        std::array<int, 4> decoderInfo = {-1, -1, -1, -1};
        int lastVariant = -1;
        int tmcAnnouncements = 0;
        for (int i = 0; i < kGroups; ++i) {
            const qint64 t = GroupTime(kStart, i);
            const StationGroup next = stream.Next(station, t);
            const RdsGroup& group = next.group;
            // IEC 62106 block B: group type, version A but for 14B, TP set, the station's PTY.
            const int type = group.b >> 12;
            const int typeAndVersion = group.b >> 11;
            QCOMPARE(group.pi, station.pi);
            QCOMPARE(group.b >> 11 & 1, typeAndVersion == kGroup14B ? 1 : 0);
            QCOMPARE(group.b >> 10 & 1, 1);
            QCOMPARE(group.b >> 5 & 0x1F, static_cast<int>(station.pty));
            // The intent travels with the group exactly when it is of type 8, so the trace can
            // describe each TMC group and no others.
            QCOMPARE(next.tmc.has_value(), type == 8);
            ++groupsOfType[typeAndVersion];
            switch (type) {
            case 0: {
                const int address = group.b & 3;
                // The start is a multiple of 600 s, so the announcement covers the first 30 s of
                // the run and is off for the rest of it.
                QCOMPARE(group.b >> 4 & 1, t % 600 < 30 ? 1 : 0); // TA
                QCOMPARE(group.b >> 3 & 1, 1);                    // MS: music
                // IEC 62106 DI: segment 0 carries d3, dynamic PTY; 3 carries d0, stereo.
                decoderInfo[static_cast<std::size_t>(address)] = group.b >> 2 & 1;
                // Each 0A group brings two of the eight characters in block D, placed by its
                // address of 0 to 3. The alternative frequencies come in block C of the same
                // groups.
                ps[static_cast<std::size_t>(address) * 2] = static_cast<char>(group.d >> 8);
                ps[static_cast<std::size_t>(address) * 2 + 1] = static_cast<char>(group.d);
                afPairs[static_cast<std::size_t>(address)] = group.c;
                break;
            }
            case 2: {
                const auto text = static_cast<std::size_t>(group.b >> 4 & 1);
                // A 2A group carries four characters, two in C and two in D, and its 4-bit address
                // gives the position: segment 15 fills the places 60 to 63.
                const auto first = static_cast<std::size_t>(group.b & 0x0F) * 4;
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::uint16_t word = k < 2 ? group.c : group.d;
                    radioTexts[text][first + k] = static_cast<char>(k % 2 == 0 ? word >> 8 : word);
                }
                break;
            }
            case 3: {
                if (group.d == 0x4BD7) { // RT+ in groups 11A, its message all clear
                    // The lower five bits of block B name the group in which the application is
                    // sent, coded as type times two plus version: 0x16 is 22, group 11A, and 0x10
                    // further down is 16, group 8A.
                    QCOMPARE(group.b & 0x1F, 0x16);
                    QCOMPARE(group.c, std::uint16_t{0});
                    break;
                }
                QCOMPARE(group.b & 0x1F, 0x10); // the application's groups are 8A
                QCOMPARE(group.d, std::uint16_t{0xCD46});
                ++tmcAnnouncements;
                const int variant = group.c >> 14;
                // The two variants have to alternate, so that a receiver has both after two
                // announcements. The start value of -1 lets either come first.
                QVERIFY(variant != lastVariant);
                lastVariant = variant;
                ++systemVariants.at(static_cast<std::size_t>(variant));
                // ISO 14819-1: variant 0 the location table number, AFI and scope N R;
                // variant 1 the service identifier and the table's country D.
                QCOMPARE(group.c & 0x3FFF, variant == 0 ? 1 << 6 | 0x20 | 0x06 : 5 << 6 | 0x0D);
                break;
            }
            case 4:
                // GroupTime() gives whole seconds, so this holds for any group in the first second
                // of a minute. That only one of them is a 4A follows from the total of three, for
                // the minutes at 60, 120 and 180 s.
                QCOMPARE(t % 60, 0); // the first group of a minute
                break;
            default: // 1A, 8A, 10A, 11A, 14A, 14B and 15A, read by the tests below
                break;
            }
        }
        // One flag per segment, from 0 to 3: dynamic programme type and stereo are set, the two in
        // between are clear.
        QCOMPARE(decoderInfo, (std::array<int, 4>{1, 0, 0, 1}));
        QCOMPARE(QByteArray::fromStdString(ps), QByteArray(station.ps.data(), 8));
        // IEC 62106 AF method A: 224 + 7, then seven AF codes, frequency - 87.5 MHz.
        QCOMPARE(afPairs[0] >> 8, 224 + 7);
        // The first pair holds the count and one frequency, the other three pairs two each: 1 + 3
        // * 2 = 7. A code of 105 stands for 875 + 105 = 980, that is 98.0 MHz.
        std::vector<int> alternatives{875 + (afPairs[0] & 0xFF)};
        for (std::size_t pair = 1; pair < afPairs.size(); ++pair) {
            alternatives.push_back(875 + (afPairs[pair] >> 8));
            alternatives.push_back(875 + (afPairs[pair] & 0xFF));
        }
        QCOMPARE(alternatives,
                 std::vector<int>(station.alternatives.begin(), station.alternatives.end()));
        // Both texts whole, A/B flag 1 for the second; a shorter one ends in CR.
        for (std::size_t text = 0; text < radioTexts.size(); ++text) {
            const std::string_view expected = station.radioTexts[text].View();
            const std::string_view received = radioTexts[text];
            QCOMPARE(received.substr(0, expected.size()), expected);
            if (expected.size() < 64) {
                // 64 characters fill the text completely and need no end mark; anything shorter is
                // cut off by the receiver at the CR.
                QCOMPARE(received[expected.size()], '\r');
            }
        }
        // 200 s at 11.4 groups a second: 0A about 4.0 a second, 8A 4.0, 2A 2.1, the TMC's
        // 3A 0.4, 4A once a minute, the rest about one a second.
        const auto perSecond = [&](int typeAndVersion) {
            return groupsOfType[typeAndVersion] / 200.0;
        };
        QCOMPARE(groupsOfType[kGroup4A], 3);
        QCOMPARE(systemVariants[0] + systemVariants[1], tmcAnnouncements);
        QVERIFY2(perSecond(kGroup0A) > 3.8 && perSecond(kGroup0A) < 4.4,
                 QByteArray::number(perSecond(kGroup0A)));
        QVERIFY2(perSecond(kGroup8A) > 3.8 && perSecond(kGroup8A) < 4.3,
                 QByteArray::number(perSecond(kGroup8A)));
        QVERIFY2(perSecond(kGroup2A) > 1.9 && perSecond(kGroup2A) < 2.3,
                 QByteArray::number(perSecond(kGroup2A)));
        QVERIFY2(tmcAnnouncements > 65 && tmcAnnouncements < 90,
                 QByteArray::number(tmcAnnouncements));
        std::set<int> types;
        for (const auto& [typeAndVersion, count] : groupsOfType) {
            types.insert(typeAndVersion);
        }
        // Compares the whole set, so a type that is missing fails as well as one that is not
        // planned.
        QCOMPARE(types, (std::set<int>{kGroup0A, kGroup1A, kGroup2A, kGroup3A, kGroup4A, kGroup8A,
                                       kGroup10A, kGroup11A, kGroup14A, kGroup14B, kGroup15A}));
    }
}

namespace {

// 2026-12-17 00:40:00 UTC, 01:40 CET: 200 s of a station's groups cross a change of
// RadioText at 00:42:00 and WDR 4's traffic announcement from 00:42:00 to 00:42:30.
constexpr qint64 kProgrammeStart = 1797468000;
constexpr int kProgrammeGroups = 2280;
// The offset is fixed, which is right for the December date of the programme; it would be an hour
// short in summer.
constexpr qint64 kCetAheadOfUtc = 3600;

struct TimedGroup {
    RdsGroup group;
    qint64 time = 0;
};

// Starts a new stream with the same seed each time, so tests that look at different group types
// see the same 200 s. The time is kept with each group because some contents depend on it.
std::vector<TimedGroup> ProgrammeOf(const Station& station) {
    RdsStream stream(8);
    std::vector<TimedGroup> groups;
    for (int i = 0; i < kProgrammeGroups; ++i) {
        const qint64 t = GroupTime(kProgrammeStart, i);
        groups.push_back({stream.Next(station, t).group, t});
    }
    return groups;
}

// The result compares directly with the kGroup constants: 0xE800 >> 11 is 29, group 14B.
int TypeAndVersion(const RdsGroup& group) {
    return group.b >> 11;
}

// Blocks C and D, high bytes first.
QByteArray BytesOfCAndD(const RdsGroup& group) {
    QByteArray bytes;
    for (const std::uint16_t word : {group.c, group.d}) {
        bytes.append(static_cast<char>(word >> 8));
        bytes.append(static_cast<char>(word & 0xFF));
    }
    return bytes;
}

// G0 text as the stations send it: ASCII and the few letters of IEC 62106 Annex E they use.
QString FromG0(const QByteArray& bytes) {
    static const std::map<unsigned char, QChar> kLetters = {
        {0x91, u'ä'}, {0x97, u'ö'}, {0x99, u'ü'}, {0x8D, u'ß'},
        {0xD1, u'Ä'}, {0xD7, u'Ö'}, {0xD9, u'Ü'}, {0x82, u'é'}};
    QString text;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        const auto letter = kLetters.find(code);
        // Codes below 0x80 are taken as ASCII. A letter that is not in the map becomes a question
        // mark and so fails the comparison with the expected text.
        text += code < 0x80 ? QChar(code) : letter != kLetters.end() ? letter->second : QChar('?');
    }
    return text;
}

} // namespace

// The minute column is the start of the quarter hour and not the minute itself: 17:20 UTC is 18:20
// CET and gives 18:15. In summer 22:50 UTC is 00:50 of the next day, so the day changes too.
void ReceiverSimUnitsTest::programmeItemNumberIsTheLocalQuarterHour_data() {
    QTest::addColumn<QString>("utc");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::newRow("winter, CET") << "2026-12-17T17:20:00Z" << 17 << 18 << 15;
    QTest::newRow("a quarter's last second") << "2026-12-17T17:29:59Z" << 17 << 18 << 15;
    QTest::newRow("new year's first item") << "2026-12-31T23:00:00Z" << 1 << 0 << 0;
    QTest::newRow("summer, CEST, the next day") << "2027-07-01T22:50:00Z" << 2 << 0 << 45;
    QTest::newRow("last minute before summer time") << "2027-03-28T00:59:00Z" << 28 << 1 << 45;
    QTest::newRow("summer time from 01:00 UTC") << "2027-03-28T01:00:00Z" << 28 << 3 << 0;
}

// The number packs day, hour and minute into block D as 5, 5 and 6 bits. The 17th at 18:15 is 17
// << 11 | 18 << 6 | 15 = 0x8C8F.
void ReceiverSimUnitsTest::programmeItemNumberIsTheLocalQuarterHour() {
    QFETCH(QString, utc);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    const QDateTime time = QDateTime::fromString(utc, Qt::ISODate);
    QVERIFY(time.isValid());
    const RdsGroup group =
        ProgrammeItemGroup(*FindStation(980), SlowLabel::CountryCode, time.toSecsSinceEpoch());
    // IEC 62106 PIN in block D: day of the month, hour, minute.
    QCOMPARE(group.d >> 11, day);
    QCOMPARE(group.d >> 6 & 0x1F, hour);
    QCOMPARE(group.d & 0x3F, minute);
}

// Lengths count in bytes of UTF-8 and not in letters. The first name has 25 letters but 26 bytes
// because of the umlaut, and the last has 31 letters and exactly 32 bytes. The short names of
// eight places are filled up with spaces.
void ReceiverSimUnitsTest::stationNamesItselfBeyondPs_data() {
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QByteArray>("longPs"); // UTF-8
    QTest::addColumn<QByteArray>("ptyName");
    QTest::newRow("ö, CR after 26 bytes")
        << 980 << QByteArray("Kelvora Verkehrsfunk Köln") << QByteArray("Popmusik");
    QTest::newRow("a dash of three bytes across two segments")
        << 1004 << QByteArray("1LIVE – Hier spielt die Musik") << QByteArray("Charts  ");
    QTest::newRow("dash and ü") << 885 << QByteArray("WDR 5 – Neugier genügt")
                                << QByteArray("Wissen  ");
    QTest::newRow("32 bytes, no CR")
        << 1027 << QByteArray("radio NRW: Über 40 Lokalradios!") << QByteArray("Lokales ");
}

// Gathers three kinds of names and codes from one programme: slow labelling in 1A, the programme
// type name in 10A and the long station name in 15A. Each is put together by segment address, so
// the order in which segments come makes no difference.
void ReceiverSimUnitsTest::stationNamesItselfBeyondPs() {
    QFETCH(int, frequency);
    QFETCH(QByteArray, longPs);
    QFETCH(QByteArray, ptyName);
    // Filled with zero bytes, which occur in none of the names, so a missing segment shows up in
    // the comparison.
    QByteArray longPsSent(32, '\0');
    int longPsSegments = 0;
    QByteArray ptyNameSent(8, '_');
    std::set<int> ptyNameFlags;
    std::map<int, int> slowLabels; // 1A variant: groups
    for (const auto& [group, t] : ProgrammeOf(*FindStation(frequency))) {
        switch (TypeAndVersion(group)) {
        case kGroup1A: {
            // IEC 62106: no radio paging codes; block C the linkage actuator (clear), the
            // variant, and the ECC (variant 0) or the language (variant 3).
            QCOMPARE(group.b & 0x1F, 0);
            // Bit 15, the linkage actuator, is part of this number. If it were set the variant
            // would be 8 or more and fail the next check.
            const int variant = group.c >> 12;
            QVERIFY2(variant == 0 || variant == 3, QByteArray::number(group.c, 16));
            QCOMPARE(group.c & 0xFFF, variant == 0 ? 0xE0 : 0x08);
            ++slowLabels[variant];
            // The PIN names the quarter hour the item began, in CET.
            const QDateTime local = QDateTime::fromSecsSinceEpoch(t + kCetAheadOfUtc, Qt::UTC);
            QCOMPARE(group.d >> 11, local.date().day());
            QCOMPARE(group.d >> 6 & 0x1F, local.time().hour());
            // Dividing and multiplying as integers rounds down to the quarter: 43 / 15 * 15 = 30.
            QCOMPARE(group.d & 0x3F, local.time().minute() / 15 * 15);
            break;
        }
        case kGroup10A: {
            // IEC 62106: the A/B flag in bit 4, bits 3..1 unused, the segment in bit 0.
            ptyNameFlags.insert(group.b >> 4 & 1);
            QCOMPARE(group.b & 0x0E, 0);
            // The lowest bit of block B chooses the first or the second half of the eight
            // characters.
            ptyNameSent.replace((group.b & 1) * 4, 4, BytesOfCAndD(group));
            break;
        }
        case kGroup15A: {
            // IEC 62106: the segment address in bits 2..0, four bytes of UTF-8 each.
            QCOMPARE(group.b & 0x18, 0);
            const int address = group.b & 7;
            longPsSent.replace(address * 4, 4, BytesOfCAndD(group));
            longPsSegments = std::max(longPsSegments, address + 1);
            break;
        }
        default:
            break;
        }
    }
    // The country code most of the time, the language now and then.
    QCOMPARE(slowLabels.size(), std::size_t{2});
    QVERIFY2(slowLabels[0] > slowLabels[3] && slowLabels[3] > 0,
             qPrintable(QString("%1 %2").arg(slowLabels[0]).arg(slowLabels[3])));
    QCOMPARE(ptyNameSent, ptyName);
    // A change of this flag would tell receivers to clear the name, so it has to keep one value
    // while the name stays the same.
    QCOMPARE(ptyNameFlags.size(), std::size_t{1});
    // A name shorter than 32 bytes ends with CR, in as many segments as that takes.
    const QByteArray sent = longPs.size() < 32 ? longPs + '\r' : longPs;
    // 26 bytes and the CR make 27, and (27 + 3) / 4 gives 7 segments. The name of 32 bytes fills
    // all 8 and has no CR.
    QCOMPARE(longPsSegments, (sent.size() + 3) / 4);
    QCOMPARE(longPsSent.left(sent.size()), sent);
}

void ReceiverSimUnitsTest::radioTextPlusTagsTitleAndArtist_data() {
    QTest::addColumn<int>("frequency");
    // Title and artist of the RadioText with A/B flag 0, then of the one with flag 1.
    QTest::addColumn<QStringList>("tagged");
    QTest::newRow("980, a title with \"von\" in it")
        << 980
        << QStringList{"Sommer am Rhein", "Die Westwinde", "Die Lichter von Köln bei Nacht",
                       "Marie Stein & Freunde"};
    QTest::newRow("1004, a short artist")
        << 1004 << QStringList{"Neon Nights", "The Midnight Drive", "Zurück nach Hause", "Lina K"};
    QTest::newRow("885, ä and ü in a title")
        << 885
        << QStringList{"Grün ist die Hoffnung", "Anna Berg", "Träume über dem Fluss", "Lena Vogt"};
    QTest::newRow("1027, letters beyond ASCII at a tag's edges")
        << 1027
        << QStringList{"Überall Licht", "Max Adler", "Straßencafé am Ring", "Ömer und die Kölner"};
}

// First collects all RadioText segments and all tag groups with their places in the stream, then
// cuts the tagged pieces out of the finished texts. Tags refer to the text on the air at that
// moment, so the places are needed to find out which of the two texts that was.
void ReceiverSimUnitsTest::radioTextPlusTagsTitleAndArtist() {
    QFETCH(int, frequency);
    QFETCH(QStringList, tagged);
    const std::vector<TimedGroup> programme = ProgrammeOf(*FindStation(frequency));
    // Each of the two texts keeps its content for the whole programme, so gathering all segments
    // under their flag gives both in full, whatever order they come in.
    std::array<QByteArray, 2> texts = {QByteArray(64, '\0'), QByteArray(64, '\0')};
    std::vector<std::pair<std::size_t, int>> textFlags; // each 2A: its place, its A/B flag
    struct Tags {
        std::size_t at;
        int toggle;
        std::array<int, 4> titleAndArtist; // start and length of each
    };
    std::vector<Tags> tags;
    std::optional<std::size_t> announced;
    for (std::size_t i = 0; i < programme.size(); ++i) {
        const RdsGroup& group = programme[i].group;
        switch (TypeAndVersion(group)) {
        case kGroup2A: {
            const int flag = group.b >> 4 & 1;
            texts.at(static_cast<std::size_t>(flag))
                .replace((group.b & 0x0F) * 4, 4, BytesOfCAndD(group));
            textFlags.emplace_back(i, flag);
            break;
        }
        case kGroup3A:
            // Only the first announcement counts: the tag groups mean nothing to a receiver before
            // it.
            if (group.d == 0x4BD7 && !announced) {
                announced = i;
            }
            break;
        case kGroup11A: {
            // RT+: item toggle and item running in block B bits 4 and 3, then two tags of a
            // 6-bit content type, a 6-bit start and a length - 1 of 6 bits, then of 5.
            QVERIFY2(announced, "11A before the 3A announcing RT+");
            QCOMPARE(group.b >> 3 & 1, 1);
            // The content type is split over two blocks, its upper three bits at the end of B and
            // its lower three at the start of C. The second type is split between C and D in the
            // same way, with one bit and five.
            QCOMPARE((group.b & 7) << 3 | group.c >> 13, 1); // ITEM.TITLE
            QCOMPARE((group.c & 1) << 5 | group.d >> 11, 4); // ITEM.ARTIST
            // Positions count from 0 and lengths are sent one too small. After a lead-in of 7
            // characters a title of 11 is sent as start 7 and length 10, and an artist that
            // follows after 5 more characters starts at 23.
            tags.push_back({i,
                            group.b >> 4 & 1,
                            {group.c >> 7 & 0x3F, (group.c >> 1 & 0x3F) + 1, group.d >> 5 & 0x3F,
                             (group.d & 0x1F) + 1}});
            break;
        }
        default:
            break;
        }
    }
    // Each group 11A between two 2A of the same text tags that text, its toggle the text's
    // A/B flag.
    std::set<int> toggles;
    int checked = 0;
    for (const Tags& each : tags) {
        const auto next =
            std::ranges::find_if(textFlags, [&](const auto& f) { return f.first > each.at; });
        // Leaves out a tag group before the first or after the last segment, and one at a change
        // of text, where it is not certain which of the two it belongs to. The tests for begin and
        // end also have to come first, because std::prev() needs a predecessor.
        if (next == textFlags.begin() || next == textFlags.end() ||
            std::prev(next)->second != next->second) {
            continue;
        }
        const int flag = next->second;
        const QByteArray& text = texts.at(static_cast<std::size_t>(flag));
        const auto& [titleStart, titleLength, artistStart, artistLength] = each.titleAndArtist;
        QCOMPARE(each.toggle, flag);
        // The letters are sent as one byte each, so positions in characters are positions in
        // bytes. Cutting happens before the conversion to Unicode.
        QCOMPARE(FromG0(text.mid(titleStart, titleLength)), tagged[flag * 2]);
        QCOMPARE(FromG0(text.mid(artistStart, artistLength)), tagged[flag * 2 + 1]);
        toggles.insert(each.toggle);
        ++checked;
    }
    // Since the loop above may skip groups, this makes sure that enough remain for the check to
    // mean something.
    QVERIFY2(checked > 30, QByteArray::number(checked));
    QCOMPARE(toggles, (std::set<int>{0, 1}));
}

void ReceiverSimUnitsTest::otherNetworksTellTheirNameAndFrequencies_data() {
    QTest::addColumn<int>("pi");
    QTest::addColumn<QByteArray>("ps");
    QTest::addColumn<QList<int>>("alternatives");
    QTest::addColumn<int>("pty");
    QTest::addColumn<bool>("tp");
    QTest::addColumn<int>("announcementsFrom"); // seconds into every tenth minute, -1 none
    QTest::newRow("WDR 3, no traffic programme")
        << 0xD393 << QByteArray("WDR 3   ") << QList<int>{931, 959, 974} << 14 << false << -1;
    QTest::newRow("WDR 4, announcing traffic")
        << 0xD394 << QByteArray("WDR 4   ") << QList<int>{901, 949, 1016} << 22 << true << 120;
}

// Filters the groups about one other network by its PI in block D and puts together its name, its
// frequencies and its flags. Groups about the remaining network are passed over and have their own
// row.
void ReceiverSimUnitsTest::otherNetworksTellTheirNameAndFrequencies() {
    QFETCH(int, pi);
    QFETCH(QByteArray, ps);
    QFETCH(QList<int>, alternatives);
    QFETCH(int, pty);
    QFETCH(bool, tp);
    QFETCH(int, announcementsFrom);
    const Station& station = *FindStation(980);
    // The offset within ten minutes is 120 s, so with the start at 00:40:00 the announcement runs
    // from 00:42:00 to 00:42:30. With -1 there is never one.
    const auto announcing = [&](qint64 t) {
        return announcementsFrom >= 0 && (t - announcementsFrom) % 600 < 30;
    };
    QByteArray psSent(8, '_');
    QList<int> frequencies;
    int listed = 0;
    int ptyGroups = 0;
    int trafficGroups = 0;
    int announcedGroups = 0; // 14A with TA set
    for (const auto& [group, t] : ProgrammeOf(station)) {
        const int typeAndVersion = TypeAndVersion(group);
        if ((typeAndVersion != kGroup14A && typeAndVersion != kGroup14B) || group.d != pi) {
            continue;
        }
        // IEC 62106 14A and 14B: TP of the other network in block B bit 4, its PI in block D.
        QCOMPARE(group.b >> 4 & 1, tp ? 1 : 0);
        if (typeAndVersion == kGroup14B) {
            // Its TA in bit 3, the tuned station's PI again in block C.
            QCOMPARE(group.c, station.pi);
            QCOMPARE(group.b >> 3 & 1, 1);
            // The short form 14B is sent only while the other network is announcing, so a receiver
            // can switch over at once.
            QVERIFY(announcing(t));
            ++trafficGroups;
            continue;
        }
        const int variant = group.b & 0x0F;
        const int high = group.c >> 8;
        const int low = group.c & 0xFF;
        if (variant < 4) {
            psSent[variant * 2] = static_cast<char>(high);
            psSent[variant * 2 + 1] = static_cast<char>(low);
        } else if (variant == 4 && high >= 224 && high <= 249) {
            // AF method A: the number of frequencies and the first, then two a group.
            listed = high - 224;
            frequencies.append(875 + low);
        } else if (variant == 4) {
            frequencies.append({875 + high, 875 + low});
        } else {
            // Variant 13: PTY in bits 15..11, TA in bit 0, the rest reserved.
            QCOMPARE(variant, 13);
            QCOMPARE(group.c >> 11, pty);
            // The mask covers bits 10 to 1, all that lie between the programme type above and the
            // traffic flag in bit 0.
            QCOMPARE(group.c & 0x7FE, 0);
            QCOMPARE((group.c & 1) != 0, announcing(t));
            ++ptyGroups;
            announcedGroups += group.c & 1;
        }
    }
    QCOMPARE(psSent, ps);
    QCOMPARE(listed, alternatives.size());
    // The list is repeated through the programme and may begin anywhere in it, so it is sorted and
    // freed of duplicates before the comparison. The expected lists are in ascending order for
    // that reason.
    std::sort(frequencies.begin(), frequencies.end());
    frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
    QCOMPARE(frequencies, alternatives);
    QVERIFY(ptyGroups > 0);
    // Compares two truth values: announcements have to occur for the network that makes them and
    // must not for the other.
    QCOMPARE(trafficGroups > 0, announcementsFrom >= 0);
    QCOMPARE(announcedGroups > 0, announcementsFrom >= 0);
}

// The second column is what goes on the air, in whole segments of four. "WDR 2" and its CR are six
// bytes and are filled up with spaces to eight. A text of eight characters needs a third segment
// just for the CR.
void ReceiverSimUnitsTest::radioTextEndsWithCarriageReturn_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("short") << QByteArray("WDR 2") << QByteArray("WDR 2\r  ");
    QTest::newRow("CR opens a segment") << QByteArray("ABCDEFGH") << QByteArray("ABCDEFGH\r   ");
    QTest::newRow("63 characters") << QByteArray(63, 'x') << QByteArray(63, 'x') + '\r';
    QTest::newRow("64 characters, no CR") << QByteArray(64, 'x') << QByteArray(64, 'x');
}

// Calls the packing directly, without a stream, so that lengths the stations do not use can be
// tried.
void ReceiverSimUnitsTest::radioTextEndsWithCarriageReturn() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, sent);
    const Station& station = *FindStation(1004);
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    const int segments = RadioTextSegments(view);
    QCOMPARE(segments * 4, sent.size());
    QByteArray received;
    for (int segment = 0; segment < segments; ++segment) {
        const RdsGroup group = RadioTextGroup(station, view, true, segment);
        QCOMPARE(group.b >> 11, 0x04);            // 2A
        QCOMPARE(group.b & 0x1F, 0x10 | segment); // A/B flag set, segment address
        // The same segment with the other flag: only bit 4 may differ, the address stays the same.
        QCOMPARE(RadioTextGroup(station, view, false, segment).b & 0x1F, segment);
        for (const std::uint16_t word : {group.c, group.d}) {
            received.append(static_cast<char>(word >> 8));
            received.append(static_cast<char>(word & 0xFF));
        }
    }
    QCOMPARE(received, sent);
}

void ReceiverSimUnitsTest::radioTextsSpeakG0_data() {
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ASCII alone") << 1004 << 0 << "Jetzt: Neon Nights von The Midnight Drive";
    QTest::newRow("ö, 63 characters")
        << 980 << 1 << "Jetzt: Die Lichter von Köln bei Nacht von Marie Stein & Freunde";
    QTest::newRow("ü") << 885 << 0 << "Jetzt: Grün ist die Hoffnung von Anna Berg";
    QTest::newRow("ü and ä") << 885 << 1 << "Jetzt: Träume über dem Fluss von Lena Vogt";
    QTest::newRow("Ü") << 1027 << 0 << "Jetzt: Überall Licht von Max Adler";
    QTest::newRow("ö, Ö, ß, é") << 1027 << 1
                                << "Jetzt: Straßencafé am Ring von Ömer und die Kölner";
}

// Sends each station text through the group packing and back through the conversion that the
// receiving tool uses. This shows that both sides agree on the character table.
void ReceiverSimUnitsTest::radioTextsSpeakG0() {
    QFETCH(int, frequency);
    QFETCH(int, text);
    QFETCH(QString, expected);
    const Station& station = *FindStation(frequency);
    const std::string_view sent = station.radioTexts[static_cast<std::size_t>(text)].View();
    // The bytes of the groups 2A, read as the tool reads them: characters of the G0 table.
    std::vector<std::uint8_t> received;
    for (int segment = 0; segment < RadioTextSegments(sent); ++segment) {
        const RdsGroup group = RadioTextGroup(station, sent, false, segment);
        for (const std::uint16_t word : {group.c, group.d}) {
            received.push_back(static_cast<std::uint8_t>(word >> 8));
            received.push_back(static_cast<std::uint8_t>(word & 0xFF));
        }
    }
    // Cuts off the CR and the spaces that fill the last segment, as they are not part of the text.
    received.resize(sent.size());
    QCOMPARE(QString::fromStdString(rds::BytesToUtf8(received)), expected);
    const bool beyondAscii =
        std::any_of(expected.begin(), expected.end(), [](QChar c) { return c.unicode() > 0x7F; });
    const bool highBytes = std::any_of(received.begin(), received.end(),
                                       [](std::uint8_t byte) { return byte >= 0x80; });
    // Bytes of 0x80 and above have to occur exactly when the text has letters outside ASCII. This
    // keeps a plain text from being changed and an umlaut from being replaced by a similar ASCII
    // letter.
    QCOMPARE(highBytes, beyondAscii);
}

void ReceiverSimUnitsTest::groupsCarryTheirPi_data() {
    QTest::addColumn<bool>("oddPi");
    QTest::addColumn<int>("piChange"); // seconds after the first group, 0 for none
    QTest::newRow("the station alone") << false << 0;
    QTest::newRow("odd PI") << true << 0;
    QTest::newRow("PI change after 30 s") << false << 30;
    QTest::newRow("odd PI and a PI change after 61 s") << true << 61;
}

// Walks through 1140 groups, about 99.8 s, and predicts the PI of each from its number and its
// time. The prediction covers both disturbances together, the single odd group and the lasting
// change of station.
void ReceiverSimUnitsTest::groupsCarryTheirPi() {
    QFETCH(bool, oddPi);
    QFETCH(int, piChange);
    UnitSettings settings{0.0, 0.0, 8};
    settings.oddPi = oddPi;
    if (piChange > 0) {
        settings.piChangeSeconds = piChange;
    }
    UnitMaker maker(settings);
    const Station& tuned = *FindStation(980);
    // 100 s of groups from an odd second, across a minute's edge.
    constexpr qint64 kStart = 1797468031;
    constexpr int kGroups = 1140;
    int oddGroups = 0;
    int changes = 0;
    std::string psAfterChange(8, '_');
    for (int i = 0; i < kGroups; ++i) {
        const qint64 t = GroupTime(kStart, i);
        const Unit unit = maker.Group(tuned, t);
        QCOMPARE(static_cast<int>(unit.kind), static_cast<int>(UnitKind::Group));
        // The cast keeps bytes such as 0xD3 from turning negative where char is signed, which
        // would spoil the composed PI. In a frame PI is at 1 and 2, block B at 3 and 4, C at 5 and
        // 6, and D at 7 and 8.
        const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(unit.bytes[at]); };
        const int pi = byte(1) << 8 | byte(2);
        // Once in every hundred groups, at its place, and nowhere else.
        const bool oddSlot = oddPi && (i + 1) % 100 == 0;
        const bool changed = piChange > 0 && t - kStart >= piChange;
        // The odd group comes before the change: in its slot the foreign PI is expected whichever
        // station is on the air.
        const int expected = oddSlot ? 0x8203 : changed ? 0xD391 : 0xD392;
        QVERIFY2(pi == expected, qPrintable(QString("group %1: PI %2").arg(i).arg(pi, 4, 16)));
        const QByteArray trace = Bytes(unit.trace);
        QVERIFY(trace.startsWith("FRAME " +
                                 QByteArray::fromStdString(unit.bytes).toHex(' ').toUpper()));
        QCOMPARE(trace.contains("RDS odd-pi pi=8203\n"), oddSlot);
        oddGroups += oddSlot ? 1 : 0;
        // The change is told once in the trace, with the first group after it, so the total has to
        // be 1 and not the number of groups that follow.
        changes += trace.contains("RDS pi-change pi=D391 ps=\"EINSLIVE\"\n") ? 1 : 0;
        if (changed && !oddSlot && byte(3) >> 3 == 0) { // 0A of the station now on the air
            const auto segment = static_cast<std::size_t>(byte(4) & 3);
            psAfterChange[segment * 2] = static_cast<char>(byte(7));
            psAfterChange[segment * 2 + 1] = static_cast<char>(byte(8));
        }
    }
    // 1140 / 100 rounds down to 11: the groups with the indices 99, 199 and so on up to 1099.
    QCOMPARE(oddGroups, oddPi ? kGroups / 100 : 0);
    QCOMPARE(changes, piChange > 0 ? 1 : 0);
    if (piChange > 0) {
        QCOMPARE(psAfterChange, std::string("EINSLIVE"));
    }
}

// The offset counts in half hours, so 2 is one hour for CET and 4 two hours for CEST. The rows on
// either side of 01:00 UTC on the last Sunday of March and of October fix the moment of each
// change.
void ReceiverSimUnitsTest::clockTimeTellsDateAndGermanOffset_data() {
    QTest::addColumn<QString>("utc");
    QTest::addColumn<int>("halfHoursAhead");
    QTest::newRow("winter, CET") << "2026-12-17T17:20:00Z" << 2;
    QTest::newRow("summer, CEST") << "2027-07-01T12:34:00Z" << 4;
    QTest::newRow("minute before summer time") << "2027-03-28T00:59:00Z" << 2;
    QTest::newRow("summer time from 01:00 UTC") << "2027-03-28T01:00:00Z" << 4;
    QTest::newRow("last minute of summer time") << "2027-10-31T00:59:00Z" << 4;
    QTest::newRow("winter time again") << "2027-10-31T01:00:00Z" << 2;
    QTest::newRow("leap day, last minute") << "2028-02-29T23:59:00Z" << 2;
    QTest::newRow("2100, MJD above 16 bits") << "2100-03-01T00:00:00Z" << 2;
}

void ReceiverSimUnitsTest::clockTimeTellsDateAndGermanOffset() {
    QFETCH(QString, utc);
    QFETCH(int, halfHoursAhead);
    const QDateTime time = QDateTime::fromString(utc, Qt::ISODate);
    QVERIFY(time.isValid());
    // The 17 seconds must not show in the result: the group holds whole minutes and does not round
    // up.
    const RdsGroup group = ClockTimeGroup(*FindStation(980), time.toSecsSinceEpoch() + 17);
    // IEC 62106 group 4A: MJD in B bits 1..0 and C bits 15..1, the UTC hour in C bit 0 and
    // D bits 15..12, the minute in D bits 11..6, the local offset's sign and half hours.
    QCOMPARE(group.b >> 11, 0x08);
    QCOMPARE(group.b & 0x1C, 0);
    // The day number has 17 bits, two in B and fifteen in C. The row for 2100 needs the upper
    // ones: day 88128 is above 65535 and gives 2 << 15 | 22592.
    const int mjd = (group.b & 3) << 15 | group.c >> 1;
    QCOMPARE(QDate(1858, 11, 17).addDays(mjd), time.date());
    // The hour is split as well: 17 is 10001 in binary, with its top bit in C and the remaining
    // 0001 at the top of D.
    QCOMPARE((group.c & 1) << 4 | group.d >> 12, time.time().hour());
    QCOMPARE(group.d >> 6 & 0x3F, time.time().minute());
    QCOMPARE(group.d >> 5 & 1, 0); // ahead of UTC
    QCOMPARE(group.d & 0x1F, halfHoursAhead);
}

// A flood has no clock, so this source takes no time and gives only two kinds of groups. A hundred
// of them have to contain the whole station name and between 50 and 80 TMC groups.
void ReceiverSimUnitsTest::floodStreamMixesPsNameAndTmc() {
    for (const Station& station : Stations()) {
        RdsStream stream(8);
        std::string ps(8, '_');
        int tmcGroups = 0;
        for (int i = 0; i < 100; ++i) {
            const StationGroup next = stream.NextPsOrTmc(station);
            QCOMPARE(next.group.pi, station.pi);
            const int groupType = next.group.b >> 11;
            if (groupType == 0x00) { // 0A
                QVERIFY(!next.tmc);
                const auto segment = static_cast<std::size_t>(next.group.b & 3);
                ps[segment * 2] = static_cast<char>(next.group.d >> 8);
                ps[segment * 2 + 1] = static_cast<char>(next.group.d & 0xFF);
            } else {
                QCOMPARE(groupType, 0x10); // 8A
                QVERIFY(next.tmc.has_value());
                ++tmcGroups;
            }
        }
        QCOMPARE(QByteArray::fromStdString(ps), QByteArray(station.ps.data(), 8));
        QVERIFY2(tmcGroups >= 50 && tmcGroups <= 80, QByteArray::number(tmcGroups));
    }
    QCOMPARE(FindStation(980)->ps, std::string_view("WDR2    "));
    QCOMPARE(FindStation(1004)->pi, quint16{0xD391});
    QCOMPARE(FindStation(885)->pi, quint16{0xD395});
    QCOMPARE(FindStation(1027)->pi, quint16{0xD3A1});
    // A frequency without a station gives a null pointer and not the nearest station, and callers
    // rely on that to tell silence.
    QVERIFY(FindStation(900) == nullptr);
}

// The columns after the first two have a meaning that depends on the kind of command and are 0
// where they do not apply. Sentences without a fixed checksum get a correct one from
// WithChecksum(), so that a rejection is due to their content.
void ReceiverSimUnitsTest::parserRecognisesCommands_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("commands");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("period");
    const auto kind = [](CommandKind k) { return static_cast<int>(k); };
    const auto type = [](SentenceType t) { return static_cast<int>(t); };
    QTest::newRow("start") << QByteArray::fromHex("FF56787856") << 1 << kind(CommandKind::Start)
                           << 0 << 0 << 0;
    QTest::newRow("stop") << QByteArray::fromHex("FF53787853") << 1 << kind(CommandKind::Stop) << 0
                          << 0 << 0;
    // A frequency byte of 0 would be 87.5 MHz and switches the radio off instead. The next two
    // rows have 0x69 = 105 for 980 and 0xCD = 205 for 1080.
    QTest::newRow("radio off") << QByteArray::fromHex("FF46007846") << 1
                               << kind(CommandKind::RadioOff) << 875 << 0 << 0;
    QTest::newRow("tune 980") << QByteArray::fromHex("FF46697846") << 1 << kind(CommandKind::Tune)
                              << 980 << 0 << 0;
    QTest::newRow("tune 1080") << QByteArray::fromHex("FF46CD7846") << 1 << kind(CommandKind::Tune)
                               << 1080 << 0 << 0;
    QTest::newRow("unknown five bytes")
        << QByteArray::fromHex("FF11223344") << 1 << kind(CommandKind::Other) << 0 << 0 << 0;
    QTest::newRow("bytes before the command") << QByteArray::fromHex("00120D0AFF56787856") << 1
                                              << kind(CommandKind::Start) << 0 << 0 << 0;
    QTest::newRow("VTG once a second")
        << QByteArray("$PSRF103,05,00,01,01*20\r\n") << 1 << kind(CommandKind::SetRate) << 0
        << type(SentenceType::Vtg) << 1;
    QTest::newRow("GSV every 5 s, LF only")
        << WithChecksum("$PSRF103,03,00,05,01").chopped(2) + '\n'
        << 1 << kind(CommandKind::SetRate) << 0 << type(SentenceType::Gsv) << 5;
    // Lowering the whole sentence gives the small hexadecimal digits but changes the address too,
    // so the address is put back afterwards.
    QTest::newRow("GGA off, lower-case checksum")
        << WithChecksum("$PSRF103,00,00,00,01").toLower().replace("$psrf", "$PSRF") << 1
        << kind(CommandKind::SetRate) << 0 << type(SentenceType::Gga) << 0;
    QTest::newRow("wrong checksum")
        << QByteArray("$PSRF103,05,00,01,01*21\r\n") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("query mode") << WithChecksum("$PSRF103,05,01,01,01") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("GLL every 2 s")
        << WithChecksum("$PSRF103,01,00,02,01") << 1 << kind(CommandKind::SetRate) << 0
        << type(SentenceType::Gll) << 2;
    QTest::newRow("ZDA off") << WithChecksum("$PSRF103,08,00,00,01") << 1
                             << kind(CommandKind::SetRate) << 0 << type(SentenceType::Zda) << 0;
    QTest::newRow("MSS is not sent")
        << WithChecksum("$PSRF103,06,00,01,01") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("other sentence")
        << WithChecksum("$PSRF100,1,38400,8,1,0") << 0 << 0 << 0 << 0 << 0;
    // MediaTek restarts; the "type" column holds the kind of restart.
    const auto reset = [](ResetKind k) { return static_cast<int>(k); };
    QTest::newRow("hot start") << QByteArray("$PMTK101*32\r\n") << 1 << kind(CommandKind::Reset)
                               << 0 << reset(ResetKind::Hot) << 0;
    QTest::newRow("warm start") << QByteArray("$PMTK102*31\r\n") << 1 << kind(CommandKind::Reset)
                                << 0 << reset(ResetKind::Warm) << 0;
    QTest::newRow("cold start, LF only")
        << QByteArray("$PMTK103*30\n") << 1 << kind(CommandKind::Reset) << 0
        << reset(ResetKind::Cold) << 0;
    QTest::newRow("cold start, wrong checksum")
        << QByteArray("$PMTK103*31\r\n") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("full cold start is not taken")
        << WithChecksum("$PMTK104") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("restart with a data field")
        << WithChecksum("$PMTK101,1") << 0 << 0 << 0 << 0 << 0;
    // The sentence is cut off by the 0xFF of a command. The parser has to give it up and take the
    // five bytes, and not wait for its line end.
    QTest::newRow("command interrupting a sentence")
        << QByteArray("$PSRF10") + QByteArray::fromHex("FF56787856") << 1
        << kind(CommandKind::Start) << 0 << 0 << 0;
}

// Feeds the input byte by byte, as it comes from a port, and collects what the parser returns.
void ReceiverSimUnitsTest::parserRecognisesCommands() {
    QFETCH(QByteArray, input);
    QFETCH(int, commands);
    QFETCH(int, kind);
    QFETCH(int, frequency);
    QFETCH(int, type);
    QFETCH(int, period);
    CommandParser parser;
    std::vector<Command> found;
    for (char byte : input) {
        if (auto command = parser.Feed(static_cast<std::uint8_t>(byte))) {
            found.push_back(*command);
        }
    }
    QCOMPARE(static_cast<int>(found.size()), commands);
    // Without a command there is nothing to compare, and front() on an empty vector would be
    // undefined.
    if (commands == 0) {
        return;
    }
    const Command& command = found.front();
    QCOMPARE(static_cast<int>(command.kind), kind);
    if (command.kind == CommandKind::Reset) {
        QCOMPARE(static_cast<int>(command.reset), type);
        return;
    }
    if (command.kind == CommandKind::SetRate) {
        QCOMPARE(static_cast<int>(command.type), type);
        QCOMPARE(command.period, period);
        return;
    }
    // The five bytes have to be kept as received, because the reply repeats them. In each row with
    // such a command they are the last five of the input.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(command.bytes.data()), 5), input.right(5));
    if (command.kind == CommandKind::Tune || command.kind == CommandKind::RadioOff) {
        QCOMPARE(command.frequency, frequency);
    }
}

// Takes one state through a sequence of commands, so each block builds on the ones before it.
// Three things are followed: the reply, the state itself and the station whose groups would be
// sent.
void ReceiverSimUnitsTest::commandsDriveTheReceiverState() {
    const auto command = [](const char* hex) {
        CommandBytes bytes{};
        const QByteArray raw = QByteArray::fromHex(hex);
        // The smaller of both lengths keeps the copy inside both arrays; bytes that are not given
        // stay 0.
        std::copy_n(raw.begin(), std::min<std::size_t>(std::size_t(raw.size()), bytes.size()),
                    bytes.begin());
        return ClassifyCommand(bytes);
    };
    const auto stationPi = [](const ReceiverState& state) {
        // A PI of 0 stands for no RDS at all, whether the radio is off, the groups were not
        // started or no station is on the frequency.
        const Station* station = state.RdsStation();
        return station == nullptr ? 0 : static_cast<int>(station->pi);
    };
    ReceiverState state;
    QCOMPARE(state.frequency, 980);
    QVERIFY(state.radioOn);
    QCOMPARE(stationPi(state), 0); // RDS waits for the start command
    QVERIFY(state.SentenceDue(SentenceType::Gga, 1000));
    QVERIFY(state.SentenceDue(SentenceType::Gll, 1000));
    QVERIFY(state.SentenceDue(SentenceType::Zda, 1000));
    // VTG is off until a rate sentence asks for it, unlike the other types.
    QVERIFY(!state.SentenceDue(SentenceType::Vtg, 1000));

    auto reply = ApplyCommand(state, command("FF56787856"));
    QVERIFY(reply.has_value());
    QCOMPARE(reply->at(2), kReplyAck);
    QCOMPARE(stationPi(state), 0xD392);

    reply = ApplyCommand(state, command("FF46817846"));
    QCOMPARE(state.frequency, 1004);
    QCOMPARE(stationPi(state), 0xD391);
    QCOMPARE(reply->at(8), 0x81);

    reply = ApplyCommand(state, command("FF46007846"));
    QVERIFY(!state.radioOn);
    QCOMPARE(stationPi(state), 0);
    // Bit 0 of the status byte tells whether the radio is on, and bit 2, tested further down,
    // whether the output is stopped.
    QCOMPARE(reply->at(9) & 1, 0);

    // 0x0A is 10 and gives 885. Tuning to a frequency also switches the radio on again.
    reply = ApplyCommand(state, command("FF460A7846")); // 88.5 MHz
    QVERIFY(state.radioOn);
    QCOMPARE(stationPi(state), 0xD395);
    reply = ApplyCommand(state, command("FF461A7846")); // 90.1 MHz: no station
    QCOMPARE(stationPi(state), 0);
    reply = ApplyCommand(state, command("FF46CE7846")); // 108.1 MHz: out of band
    // 0xCE is 206 and gives 1081, just above the band. The refusal leaves the frequency at 901
    // from the command before.
    QCOMPARE(reply->at(2), kReplyNak);
    QCOMPARE(state.frequency, 901);
    reply = ApplyCommand(state, command("FF01020304"));
    QCOMPARE(reply->at(2), kReplyNak);
    reply = ApplyCommand(state, command("FF46987846")); // 102.7 MHz
    QCOMPARE(stationPi(state), 0xD3A1);

    reply = ApplyCommand(state, command("FF53787853"));
    QVERIFY(reply.has_value());
    QCOMPARE(reply->at(9) & 4, 4);
    QVERIFY(!state.SendsNmea());
    QVERIFY(!state.SentenceDue(SentenceType::Gga, 1000));
    QCOMPARE(stationPi(state), 0);
    // While stopped the receiver does not answer but still carries out the command. The start
    // further down shows it: the groups then come from 980, which was tuned in this silence.
    QVERIFY(!ApplyCommand(state, command("FF46697846")).has_value()); // silent while stopped
    QCOMPARE(state.frequency, 980);
    reply = ApplyCommand(state, command("FF56787856"));
    QVERIFY(reply.has_value());
    QVERIFY(state.SendsNmea());
    QCOMPARE(stationPi(state), 0xD392);

    Command rate;
    rate.kind = CommandKind::SetRate;
    rate.type = SentenceType::Vtg;
    rate.period = 2;
    // A rate sentence changes the state but has no binary reply, so an empty result here is no
    // refusal.
    QVERIFY(!ApplyCommand(state, rate).has_value());
    QVERIFY(state.SentenceDue(SentenceType::Vtg, 1000));
    // With a period of 2 the second 1000 is a multiple and 1001 is not. A period of 0, set for GGA
    // below, switches the sentence off.
    QVERIFY(!state.SentenceDue(SentenceType::Vtg, 1001));
    rate.type = SentenceType::Gga;
    rate.period = 0;
    QVERIFY(!ApplyCommand(state, rate).has_value());
    QVERIFY(!state.SentenceDue(SentenceType::Gga, 1000));
}

// Tries replies for many commands, four states and both answers, because a single byte of 0x3F in
// the wrong place would end the frame too early for the reader.
void ReceiverSimUnitsTest::replyFramesNeverCloseEarly() {
    std::vector<ReceiverState> states(4);
    states[1].radioOn = false;
    states[2].rdsStarted = true;
    // Puts 0x3F itself into the frequency byte of the reply. At index 8 it is harmless, as the
    // frame is then only nine bytes long.
    states[2].frequency = 875 + 0x3F;
    states[3].stopped = true;
    states[3].frequency = 1080;
    for (const CommandBytes& command : CommandsWithEveryByteValue()) {
        for (const ReceiverState& state : states) {
            for (std::uint8_t status : {kReplyAck, kReplyNak}) {
                const std::vector<std::uint8_t> frame = ReplyFrame(command, status, state);
                QCOMPARE(frame.size(), kReplySize);
                QCOMPARE(frame.front(), kFrameDelimiter);
                QCOMPARE(frame.back(), kFrameDelimiter);
                // Starts at index 9, the tenth byte, because from there on a 0x3F closes the
                // frame. The last byte is left out, since it has to be the delimiter.
                for (std::size_t i = 9; i + 1 < frame.size(); ++i) {
                    QVERIFY(frame[i] != kFrameDelimiter);
                }
                // Bytes 3 and 4 are read as block B: never a group 8A.
                QVERIFY(frame[3] < 0x80 || frame[3] > 0x87);
                QCOMPARE(frame[1], std::uint8_t{'A'});
                QCOMPARE(frame[2], status);
                QVERIFY(std::equal(command.begin(), command.end(), frame.begin() + 3));
                QCOMPARE(frame[8] + 875, state.frequency);
            }
        }
    }
}

// All times are worked out from one starting point and none is waited for, so the results are
// exact. A byte takes ten bits on the line.
void ReceiverSimUnitsTest::pacerKeepsToTheBaudRate() {
    using namespace std::chrono;
    const Pacer::Clock::time_point start = Pacer::Clock::now();
    Pacer pacer(38400);
    pacer.Send(384, start); // 3840 bits at 38400 baud
    QCOMPARE(pacer.FreeAt(), start + milliseconds(100));
    pacer.Send(384, start + milliseconds(20)); // line still busy: queued behind
    QCOMPARE(pacer.FreeAt(), start + milliseconds(200));
    pacer.Send(96, start + seconds(1)); // idle line: from now
    // The line has been free since 200 ms, so the gap is not made up for: 96 bytes are 960 bits
    // and take 25 ms from the moment of sending.
    QCOMPARE(pacer.FreeAt(), start + milliseconds(1025));
    QCOMPARE(Pacer::WireTime(960, 9600), Pacer::Clock::duration(seconds(1)));

    // A baud rate of 0 means no pacing, and even a large amount leaves the line free at once.
    Pacer unpaced(0);
    unpaced.Send(100000, start);
    QVERIFY(unpaced.FreeAt() <= start);
}

// The last column is the rate used for pacing, where 0 stands for unpaced. A flood is unpaced
// unless a baud rate is given with it. In rows that are not valid the column is not read.
void ReceiverSimUnitsTest::optionsAreValidated_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("pacedBaud");
    QTest::newRow("defaults") << QStringList{} << true << 38400;
    QTest::newRow("unpaced") << QStringList{"--unpaced"} << true << 0;
    QTest::newRow("never a fix, bad checksums")
        << QStringList{"--no-fix", "--bad-checksum", "100"} << true << 38400;
    QTest::newRow("slower line") << QStringList{"--baud", "4800"} << true << 4800;
    QTest::newRow("flood is unpaced") << QStringList{"--flood", "10"} << true << 0;
    QTest::newRow("flood at a given baud rate")
        << QStringList{"--flood", "10", "--flood-kind", "frames", "--baud", "9600"} << true << 9600;
    QTest::newRow("zero baud") << QStringList{"--baud", "0"} << false << 0;
    QTest::newRow("noise above 100") << QStringList{"--noise", "101"} << false << 0;
    QTest::newRow("unknown flood kind")
        << QStringList{"--flood", "1", "--flood-kind", "x"} << false << 0;
    QTest::newRow("flood kind alone") << QStringList{"--flood-kind", "nmea"} << false << 0;
    QTest::newRow("unpaced with baud") << QStringList{"--unpaced", "--baud", "9600"} << false << 0;
    // Flood and replay are two different sources for the output and exclude each other. Options
    // that shape the normal output are refused with either of them in the same way.
    QTest::newRow("flood with replay")
        << QStringList{"--flood", "1", "--replay", "f"} << false << 0;
    QTest::newRow("all systems in a GN set")
        << QStringList{"--all-systems", "--gn-gsv"} << true << 38400;
    QTest::newRow("odd PI, PI change after 20 s")
        << QStringList{"--odd-pi", "--pi-change", "20"} << true << 38400;
    QTest::newRow("PI change at once") << QStringList{"--pi-change", "0"} << false << 0;
    QTest::newRow("PI change in minutes") << QStringList{"--pi-change", "2m"} << false << 0;
    QTest::newRow("all systems in a flood")
        << QStringList{"--flood", "10", "--all-systems"} << false << 0;
    QTest::newRow("odd PI in a replay") << QStringList{"--replay", "f", "--odd-pi"} << false << 0;
    QTest::newRow("standing still, outages, shadow, times to fix")
        << QStringList{"--stand-still", "--outage",    "120s:6s", "--shadow",
                       "330-30",        "--ttff-cold", "40",      "--ttff-warm",
                       "25.5",          "--ttff-hot",  "2"}
        << true << 38400;
    // An outage has to be shorter than its period, or the fix would never come back.
    QTest::newRow("outage as long as its period") << QStringList{"--outage", "6:6"} << false << 0;
    QTest::newRow("outage without length") << QStringList{"--outage", "120"} << false << 0;
    QTest::newRow("outage in minutes") << QStringList{"--outage", "2m:6s"} << false << 0;
    QTest::newRow("shadow of no width") << QStringList{"--shadow", "10-10"} << false << 0;
    QTest::newRow("shadow past 359") << QStringList{"--shadow", "300-360"} << false << 0;
    QTest::newRow("no time to fix") << QStringList{"--ttff-hot", "0"} << false << 0;
    QTest::newRow("standing still in a flood")
        << QStringList{"--flood", "10", "--stand-still"} << false << 0;
    QTest::newRow("missing value") << QStringList{"--seed"} << false << 0;
    QTest::newRow("unknown option") << QStringList{"--loud"} << false << 0;
}

// Besides the verdict it compares each option with the arguments of the row, so an option that is
// accepted but not stored is found as well.
void ReceiverSimUnitsTest::optionsAreValidated() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(int, pacedBaud);
    // The views point into these strings, so they have to stay unchanged until the options have
    // been compared.
    std::vector<std::string> storage;
    for (const QString& argument : arguments) {
        storage.push_back(argument.toStdString());
    }
    const std::vector<std::string_view> views(storage.begin(), storage.end());
    const ParsedOptions parsed = ParseOptions(views);
    QCOMPARE(parsed.error.empty(), valid);
    if (valid) {
        QCOMPARE(parsed.options.PacedBaud(), pacedBaud);
        QCOMPARE(parsed.options.noFix, arguments.contains("--no-fix"));
        QCOMPARE(parsed.options.allSystems, arguments.contains("--all-systems"));
        QCOMPARE(parsed.options.gnGsv, arguments.contains("--gn-gsv"));
        QCOMPARE(parsed.options.oddPi, arguments.contains("--odd-pi"));
        QCOMPARE(parsed.options.standStill, arguments.contains("--stand-still"));
        // Gives the argument that follows the name, or the default when the name is absent. It
        // works for valid rows only, where each such option has a value after it.
        const auto valueOf = [&](const char* name, double absent) {
            const qsizetype at = arguments.indexOf(name);
            return at < 0 ? absent : arguments[at + 1].toDouble();
        };
        QCOMPARE(parsed.options.ttff.cold, valueOf("--ttff-cold", TtffSettings{}.cold));
        QCOMPARE(parsed.options.ttff.warm, valueOf("--ttff-warm", TtffSettings{}.warm));
        QCOMPARE(parsed.options.ttff.hot, valueOf("--ttff-hot", TtffSettings{}.hot));
        const Surroundings chosen = parsed.options.SurroundingsChosen();
        if (arguments.contains("--outage")) {
            // The one valid row with --outage asks for 120s:6s, so its numbers are fixed here; the
            // same goes for the shadow of 330-30 below.
            QCOMPARE(chosen.outages->every, 120);
            QCOMPARE(chosen.outages->length, 6);
        }
        QCOMPARE(chosen.shadow.has_value(), arguments.contains("--shadow"));
        if (chosen.shadow) {
            QCOMPARE(chosen.shadow->from, 330);
            QCOMPARE(chosen.shadow->to, 30);
        }
        const qsizetype piChange = arguments.indexOf("--pi-change");
        QCOMPARE(parsed.options.piChangeSeconds.value_or(-1),
                 piChange < 0 ? -1 : arguments[piChange + 1].toLongLong());
    }
}

// Runs without an application object, as no test here needs an event loop.
QTEST_APPLESS_MAIN(ReceiverSimUnitsTest)
#include "receiver_sim_units_test.moc"
