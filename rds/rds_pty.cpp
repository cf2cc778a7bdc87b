#include "rds_pty.h"

#include <array>

namespace kelvora::rds {
namespace {

constexpr std::size_t kPtyCodes = 32;

// IEC 62106 Annex F, the programme type codes for RDS.
constexpr std::array<std::string_view, kPtyCodes> kRdsNames = {
    "No programme type",
    "News",
    "Current affairs",
    "Information",
    "Sport",
    "Education",
    "Drama",
    "Culture",
    "Science",
    "Varied",
    "Pop music",
    "Rock music",
    "Easy listening",
    "Light classical",
    "Serious classical",
    "Other music",
    "Weather",
    "Finance",
    "Children's programmes",
    "Social affairs",
    "Religion",
    "Phone-in",
    "Travel",
    "Leisure",
    "Jazz music",
    "Country music",
    "National music",
    "Oldies music",
    "Folk music",
    "Documentary",
    "Alarm test",
    "Alarm",
};

// NRSC-4-B (RBDS), the programme type codes for North America; 27 and 28 are not assigned.
constexpr std::array<std::string_view, kPtyCodes> kRbdsNames = {
    "No program type",
    "News",
    "Information",
    "Sports",
    "Talk",
    "Rock",
    "Classic rock",
    "Adult hits",
    "Soft rock",
    "Top 40",
    "Country",
    "Oldies",
    "Soft",
    "Nostalgia",
    "Jazz",
    "Classical",
    "Rhythm and blues",
    "Soft rhythm and blues",
    "Language",
    "Religious music",
    "Religious talk",
    "Personality",
    "Public",
    "College",
    "Spanish talk",
    "Spanish music",
    "Hip hop",
    "Unassigned",
    "Unassigned",
    "Weather",
    "Emergency test",
    "Emergency",
};

} // namespace

std::string_view PtyName(std::uint8_t pty, PtyTable table) {
    if (pty >= kPtyCodes) {
        return {};
    }
    return table == PtyTable::Rbds ? kRbdsNames[pty] : kRdsNames[pty];
}

} // namespace kelvora::rds
