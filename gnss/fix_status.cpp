#include "fix_status.h"

#include "nmea_reader.h"

#include <array>

namespace kelvora::gnss {

std::optional<FixStatus> StatusOfGgaQuality(std::string_view field) {
    constexpr std::array<FixStatus, 9> kStatus = {
        FixStatus::NoFix,         FixStatus::Autonomous, FixStatus::Differential,
        FixStatus::Autonomous,    FixStatus::RtkFixed,   FixStatus::RtkFloat,
        FixStatus::DeadReckoning, FixStatus::NoFix,      FixStatus::NoFix};
    const auto quality = ReadUnsigned(field, static_cast<int>(kStatus.size()) - 1);
    return quality ? std::optional(kStatus[static_cast<std::size_t>(*quality)]) : std::nullopt;
}

std::optional<FixStatus> StatusOfMode(std::string_view field) {
    switch (field.size() == 1 ? field[0] : '\0') {
    case 'A':
    case 'P':
        return FixStatus::Autonomous;
    case 'D':
        return FixStatus::Differential;
    case 'E':
        return FixStatus::DeadReckoning;
    case 'F':
        return FixStatus::RtkFloat;
    case 'R':
        return FixStatus::RtkFixed;
    case 'M':
    case 'N':
    case 'S':
        return FixStatus::NoFix;
    default:
        return std::nullopt;
    }
}

std::optional<FixStatus> StatusOfFlags(std::string_view valid, std::string_view mode) {
    const auto modeStatus = StatusOfMode(mode);
    if (valid == "V") {
        return modeStatus == FixStatus::DeadReckoning ? modeStatus : FixStatus::NoFix;
    }
    if (valid == "A") {
        return modeStatus.value_or(FixStatus::Autonomous);
    }
    return valid.empty() ? modeStatus : std::nullopt;
}

std::optional<FixDimension> DimensionOfGsaMode(std::string_view field) {
    switch (ReadUnsigned(field, 3).value_or(0)) {
    case 1:
        return FixDimension::NoFix;
    case 2:
        return FixDimension::TwoD;
    case 3:
        return FixDimension::ThreeD;
    default:
        return std::nullopt;
    }
}

FixKind KindOf(std::optional<FixStatus> status, std::optional<FixDimension> dimension) {
    const FixDimension known = dimension.value_or(FixDimension::NoFix);
    if (!status) {
        status = known == FixDimension::NoFix ? FixStatus::NoFix : FixStatus::Autonomous;
    }
    switch (*status) {
    case FixStatus::NoFix:
        return FixKind::None;
    case FixStatus::Autonomous:
        return known == FixDimension::ThreeD ? FixKind::Fix3D : FixKind::Fix2D;
    case FixStatus::Differential:
        return FixKind::Dgps;
    case FixStatus::RtkFixed:
        return FixKind::RtkFixed;
    case FixStatus::RtkFloat:
        return FixKind::RtkFloat;
    case FixStatus::DeadReckoning:
        return FixKind::DeadReckoning;
    }
    return FixKind::None;
}

FixDimension DimensionOf(FixKind kind, std::optional<FixDimension> dimension) {
    if (kind == FixKind::None) {
        return FixDimension::NoFix;
    }
    return dimension == FixDimension::ThreeD ? FixDimension::ThreeD : FixDimension::TwoD;
}

} // namespace kelvora::gnss
