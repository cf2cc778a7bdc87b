#include "gsv_sets.h"

#include "satellite_numbers.h"

namespace kelvora::gnss {
namespace {

// NMEA 0183 GSV field positions.
constexpr std::size_t kLengthField = 1;
constexpr std::size_t kNumberField = 2;
constexpr std::size_t kFirstSatelliteField = 4;
constexpr std::size_t kFieldsPerSatellite = 4;

constexpr int kMaxSatelliteNumber = 999;
constexpr int kMaxElevation = 90;
constexpr int kMaxAzimuth = 359;
constexpr int kMaxSnr = 99;

// NMEA 4.10 signal id: one hexadecimal digit.
std::optional<std::uint8_t> ReadSignal(std::string_view field) {
    const char c = field.size() == 1 ? field[0] : '\0';
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

// Fields after the sentence number and the satellites in view: whole groups of four, then a
// signal id (NMEA 4.10) when one field is left over. Two or three left over are a last group
// cut short.
bool HasSignalField(const Sentence& sentence) {
    return sentence.count > kFirstSatelliteField &&
           (sentence.count - kFirstSatelliteField) % kFieldsPerSatellite == 1;
}

std::uint16_t Bit(int number) {
    return static_cast<std::uint16_t>(1u << (number - 1));
}

} // namespace

std::optional<GsvSets::CompleteSet> GsvSets::Add(const Sentence& sentence, TimePoint now) {
    OpenSet& set = sets_[static_cast<std::size_t>(sentence.talker)];
    constexpr int kMax = static_cast<int>(kMaxSentences);
    const auto length = ReadUnsigned(sentence.Field(kLengthField), kMax);
    const auto number = ReadUnsigned(sentence.Field(kNumberField), kMax);
    const auto signal = HasSignalField(sentence) ? ReadSignal(sentence.Field(sentence.count - 1))
                                                 : std::optional<std::uint8_t>(0);
    if (!length || !number || *number < 1 || *number > *length || !signal) {
        set.open = false;
        return std::nullopt;
    }
    if (!Continues(set, *length, *number, *signal, now)) {
        set.open = true;
        set.length = *length;
        set.held = 0;
        set.signal = *signal;
        set.started = now;
    }
    set.sentences[static_cast<std::size_t>(*number - 1)] = ReadSatellites(sentence, *signal);
    set.held |= Bit(*number);
    if (set.held != static_cast<std::uint16_t>(Bit(*length) * 2 - 1)) {
        return std::nullopt;
    }
    return Complete(set, sentence.talker, now);
}

void GsvSets::DropOpen() {
    for (OpenSet& set : sets_) {
        set.open = false;
    }
}

bool GsvSets::Continues(const OpenSet& set, int length, int number, std::uint8_t signal,
                        TimePoint now) {
    return set.open && set.length == length && (set.held & Bit(number)) == 0 &&
           set.signal == signal && now >= set.started && now - set.started <= kGsvSetSpan;
}

GsvSets::SentenceSatellites GsvSets::ReadSatellites(const Sentence& sentence, std::uint8_t signal) {
    const Numbering numbering = NumberingOfTalker(sentence.talker);
    const std::size_t satelliteFields =
        sentence.count <= kFirstSatelliteField
            ? 0
            : sentence.count - kFirstSatelliteField - (HasSignalField(sentence) ? 1 : 0);
    const std::size_t groups = (satelliteFields + kFieldsPerSatellite - 1) / kFieldsPerSatellite;
    SentenceSatellites read;
    for (std::size_t group = 0; group < groups && group < kSatellitesPerSentence; ++group) {
        const std::size_t field = kFirstSatelliteField + group * kFieldsPerSatellite;
        // Receivers pad the last sentence with empty groups; unknown numbers are passed over.
        const auto number = ReadUnsigned(sentence.Field(field), kMaxSatelliteNumber);
        const auto id = number ? IdentifySatellite(*number, numbering) : std::nullopt;
        if (!id) {
            continue;
        }
        SignalReport& satellite = read.satellites[read.count++];
        satellite.system = id->system;
        satellite.svid = id->svid;
        satellite.signal = signal;
        satellite.elevation = ReadUnsigned(sentence.Field(field + 1), kMaxElevation);
        satellite.azimuth = ReadUnsigned(sentence.Field(field + 2), kMaxAzimuth);
        satellite.snr = ReadUnsigned(sentence.Field(field + 3), kMaxSnr);
        satellite.talker = sentence.talker;
    }
    return read;
}

GsvSets::CompleteSet GsvSets::Complete(OpenSet& set, Talker talker, TimePoint now) {
    set.open = false;
    std::size_t count = 0;
    for (const SentenceSatellites& sentence :
         std::span(set.sentences.data(), static_cast<std::size_t>(set.length))) {
        for (const SignalReport& satellite :
             std::span(sentence.satellites.data(), sentence.count)) {
            SignalReport& stored = complete_[count++];
            stored = satellite;
            stored.seen = now;
        }
    }
    return CompleteSet{talker, set.signal, now, std::span(complete_.data(), count)};
}

} // namespace kelvora::gnss
