#pragma once

#include "rds_status.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <span>

// A group written as the IEC 62106 examples write them: blocks A to D in hexadecimal,
// "PPPP BBBB CCCC DDDD".
inline kelvora::rds::Group GroupFromHex(const QString& hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.size() != 8) {
        qFatal("not a group of four blocks: %s", qPrintable(hex));
    }
    const auto word = [&bytes](int high) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[high]) << 8 |
                                          static_cast<std::uint8_t>(bytes[high + 1]));
    };
    return {word(0), word(2), word(4), word(6)};
}

// A group of station D391 with TP set and PTY 10 (pop music), in the form GroupFromHex() reads:
// IEC 62106 block B holds the group type code in bits 15..12, the version in bit 11, TP in bit
// 10, PTY in bits 9..5 and `low` in bits 4..0; `type` names code and version, "14B".
inline QString StationGroup(const char* type, unsigned low, std::uint16_t c, std::uint16_t d) {
    const QByteArray name(type);
    const unsigned code = name.chopped(1).toUInt();
    const unsigned versionB = name.endsWith('B') ? 1 : 0;
    const unsigned b = code << 12 | versionB << 11 | 1U << 10 | 10U << 5 | (low & 0x1F);
    const auto hex = [](unsigned word) {
        return QStringLiteral("%1").arg(word, 4, 16, QChar('0'));
    };
    return QStringLiteral("D391 %1 %2 %3").arg(hex(b), hex(c), hex(d));
}

// Bytes `at` and `at + 1` of a text as one block, the first in the high byte; spaces past its
// end.
inline std::uint16_t CharsAt(const QByteArray& text, qsizetype at) {
    const auto byte = [&text](qsizetype index) {
        return index < text.size() ? static_cast<std::uint8_t>(text[index]) : std::uint8_t{0x20};
    };
    return static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
}

// The groups 2A of a RadioText, segment by segment, with the A/B flag given.
inline QStringList RadioText2A(const QByteArray& text, bool abFlag) {
    QStringList groups;
    for (qsizetype at = 0; at < text.size(); at += 4) {
        const auto segment = static_cast<unsigned>(at / 4);
        groups << StationGroup("2A", (abFlag ? 0x10U : 0U) | segment, CharsAt(text, at),
                               CharsAt(text, at + 2));
    }
    return groups;
}

// RDS sends about 11.4 groups a second.
inline constexpr std::chrono::milliseconds kGroupInterval{88};

// Feeds the groups one after another, each kGroupInterval after the model's previous one;
// returns the changes that the last group made.
inline kelvora::rds::Changes FeedGroups(kelvora::rds::Model& model, const QStringList& groups) {
    kelvora::rds::Changes changes;
    for (const QString& hex : groups) {
        const auto at = kelvora::rds::TimePoint{} +
                        kGroupInterval * static_cast<std::int64_t>(model.TotalGroups());
        changes = model.Feed(GroupFromHex(hex), at);
    }
    return changes;
}

// Feeds the groups as FeedGroups() does, the first one twice: a station's PI code is taken
// once two groups in a row carried it, so that every group of the list is applied.
inline kelvora::rds::Changes FeedStation(kelvora::rds::Model& model, const QStringList& groups) {
    if (!groups.isEmpty()) {
        FeedGroups(model, {groups.front()});
    }
    return FeedGroups(model, groups);
}

inline QByteArray BytesOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}
