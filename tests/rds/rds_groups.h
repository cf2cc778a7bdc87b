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
