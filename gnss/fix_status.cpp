#include "fix_status.h"

#include "nmea_reader.h"

#include <array>

namespace kelvora::gnss {

std::optional<FixQuality> QualityOfGga(std::string_view field) {
    constexpr std::array<FixQuality, 9> kQuality = {
        FixQuality::None,          FixQuality::Autonomous, FixQuality::Dgps,
        FixQuality::Precise,       FixQuality::RtkFixed,   FixQuality::RtkFloat,
        FixQuality::DeadReckoning, FixQuality::Manual,     FixQuality::Simulated};
    const auto quality = ReadUnsigned(field, static_cast<int>(kQuality.size()) - 1);
    return quality ? std::optional(kQuality[static_cast<std::size_t>(*quality)]) : std::nullopt;
}

std::optional<FixQuality> QualityOfMode(std::string_view field) {
    switch (field.size() == 1 ? field[0] : '\0') {
    case 'A':
        return FixQuality::Autonomous;
    case 'D':
        return FixQuality::Dgps;
    case 'E':
        return FixQuality::DeadReckoning;
    case 'F':
        return FixQuality::RtkFloat;
    case 'M':
        return FixQuality::Manual;
    case 'N':
        return FixQuality::None;
    case 'P':
        return FixQuality::Precise;
    case 'R':
        return FixQuality::RtkFixed;
    case 'S':
        return FixQuality::Simulated;
    default:
        return std::nullopt;
    }
}

std::optional<FixQuality> QualityOfStatus(std::string_view valid) {
    if (valid == "A") {
        return FixQuality::Autonomous;
    }
    return valid == "V" ? std::optional(FixQuality::None) : std::nullopt;
}

std::optional<FixQuality> QualityOfFlags(std::string_view valid, std::string_view mode) {
    const auto modeQuality = QualityOfMode(mode);
    if (!modeQuality) {
        return std::nullopt;
    }
    if (valid == "V") {
        return modeQuality == FixQuality::DeadReckoning ? *modeQuality : FixQuality::None;
    }
    return valid == "A" || valid.empty() ? modeQuality : std::nullopt;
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

FixDecision DecideFix(const FixReports& reports) {
    FixDecision decision;
    if (reports.ggaQuality) {
        decision.quality = *reports.ggaQuality;
    } else if (reports.modeQuality) {
        decision.quality = *reports.modeQuality;
    } else if (reports.statusQuality) {
        decision.quality = *reports.statusQuality;
    } else if (reports.gsaDimension.value_or(FixDimension::NoFix) != FixDimension::NoFix) {
        decision.quality = FixQuality::Autonomous;
    }
    if (!HasPosition(decision.quality)) {
        return decision;
    }
    if (reports.gsaDimension) {
        decision.dimension = *reports.gsaDimension == FixDimension::ThreeD ? FixDimension::ThreeD
                                                                           : FixDimension::TwoD;
    } else {
        decision.dimension =
            reports.ggaAltitude.value_or(false) ? FixDimension::ThreeD : FixDimension::TwoD;
    }
    return decision;
}

} // namespace kelvora::gnss
