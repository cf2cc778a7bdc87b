#include "port_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>

namespace kelvora {

namespace {

namespace fs = std::filesystem;

struct TtyKind {
    std::string_view prefix;
    int firstCom;
};

constexpr TtyKind kTtyKinds[] = {{"ttyUSB", 33}, {"ttyACM", 65}, {"ttyS", 1}};
constexpr int kPortsPerKind = 32;

std::string readFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// An 8250 port exists on most PCs whether or not a UART sits behind it. serial_core gives
// every port it drives a "type" attribute of its own tty, 0 (PORT_UNKNOWN) for such
// placeholders, whichever driver or bus the device hangs on (serial8250 directly, or the
// serial-base "port" driver of newer kernels). Other ttys (USB, ACM) have no such attribute.
bool hasKnownUart(const fs::path& ttyDir) {
    std::error_code ec;
    if (!fs::exists(ttyDir / "type", ec))
        return true;
    return std::atoi(readFirstLine(ttyDir / "type").c_str()) != 0;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The table is read whenever a port is looked up or listed; each problem of the variable is
// told once in the life of the process.
void warnOnce(const std::string& warning) {
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard lock(mutex);
    if (told.insert(warning).second)
        std::cerr << "kelvora: " << warning << "\n";
}

} // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> ActiveConsoles(const std::string& sysroot) {
    std::istringstream words(readFirstLine(fs::path(sysroot + "/sys/class/tty/console/active")));
    std::vector<std::string> names;
    for (std::string word; words >> word;)
        names.push_back(word);
    return names;
}

std::optional<std::string> ComNameForTty(std::string_view tty) {
    for (const auto& kind : kTtyKinds) {
        if (!tty.starts_with(kind.prefix))
            continue;
        std::string_view digits = tty.substr(kind.prefix.size());
        int n = -1;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() ||
            n >= kPortsPerKind)
            return std::nullopt;
        return "COM" + std::to_string(kind.firstCom + n);
    }
    return std::nullopt;
}

std::vector<PortEntry> SystemSerialPorts(const std::string& sysroot) {
    fs::path ttyClass = fs::path(sysroot + "/sys/class/tty");
    std::vector<std::string> consoles = ActiveConsoles(sysroot);
    std::vector<PortEntry> ports;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ttyClass, ec)) {
        std::string tty = entry.path().filename().string();
        auto name = ComNameForTty(tty);
        if (!name || !fs::exists(entry.path() / "device", ec) ||
            std::find(consoles.begin(), consoles.end(), tty) != consoles.end() ||
            !hasKnownUart(entry.path()))
            continue;
        ports.push_back({*name, "/dev/" + tty});
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortEntry& a, const PortEntry& b) { return a.path < b.path; });
    return ports;
}

std::vector<PortEntry> ParsePortVariable(std::string_view value,
                                         std::vector<std::string>* rejected) {
    std::vector<PortEntry> ports;
    while (!value.empty()) {
        auto comma = value.find(',');
        std::string_view item = value.substr(0, comma);
        value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
        auto eq = item.find('=');
        std::string_view name = eq == std::string_view::npos ? item : trim(item.substr(0, eq));
        std::string_view path = eq == std::string_view::npos ? "" : trim(item.substr(eq + 1));
        // Printable ASCII only: a tab or an escape in a name would be invisible in the list.
        bool printable = std::all_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
        });
        if (eq == std::string_view::npos || name.empty() || path.empty() || !printable) {
            if (rejected && !trim(item).empty())
                rejected->emplace_back(item);
            continue;
        }
        ports.push_back({std::string(name), std::string(path)});
    }
    return ports;
}

std::vector<PortEntry> MergePorts(std::vector<PortEntry> automatic,
                                  const std::vector<PortEntry>& configured) {
    for (const auto& entry : configured) {
        std::erase_if(automatic,
                      [&](const PortEntry& p) { return EqualIgnoringCase(p.name, entry.name); });
        automatic.push_back(entry);
    }
    return automatic;
}

std::vector<std::string> PortVariableWarnings(const std::vector<PortEntry>& configured,
                                              bool forTheList) {
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < configured.size(); ++i) {
        const std::string& name = configured[i].name;
        // The entry replaced is the latest one before of the same name.
        for (std::size_t j = i; j-- > 0;) {
            if (EqualIgnoringCase(configured[j].name, name)) {
                warnings.push_back(name + "=" + configured[i].path + " replaces " +
                                   configured[j].name + "=" + configured[j].path);
                break;
            }
        }
        if (forTheList && !IsListedPortName(name))
            warnings.push_back(name + " is not listed: the port list shows only names of at most "
                                      "five characters that begin with COM");
    }
    return warnings;
}

bool IsListedPortName(std::string_view name) {
    return name.size() <= 5 &&
           EqualIgnoringCase(name.substr(0, std::min<std::size_t>(3, name.size())), "COM");
}

std::vector<PortEntry> ComPortTable(bool forTheList) {
    const char* variable = std::getenv("KELVORA_PORTS");
    std::vector<std::string> rejected;
    auto configured = ParsePortVariable(variable ? variable : "", &rejected);
    for (const auto& item : rejected)
        warnOnce("KELVORA_PORTS entry '" + item +
                 "' ignored: expected NAME=PATH with a printable ASCII name");
    for (const auto& warning : PortVariableWarnings(configured, forTheList))
        warnOnce("KELVORA_PORTS: " + warning);
    return MergePorts(SystemSerialPorts(), configured);
}

std::optional<std::string> DevicePathForPort(std::string_view name) {
    for (const auto& port : ComPortTable()) {
        if (EqualIgnoringCase(port.name, name))
            return port.path;
    }
    return std::nullopt;
}

std::uint32_t WriteDeviceNameBlock(const std::vector<PortEntry>& ports, char* buffer,
                                   std::uint32_t size) {
    std::uint32_t used = 0;
    for (const auto& port : ports) {
        std::uint32_t need = static_cast<std::uint32_t>(port.name.size()) + 1;
        if (need > size - used)
            return 0;
        std::memcpy(buffer + used, port.name.c_str(), need);
        used += need;
    }
    if (used >= size)
        return 0;
    buffer[used++] = '\0';
    return used;
}

std::uint32_t QueryDosDevice(char* buffer, std::uint32_t size) {
    return WriteDeviceNameBlock(ComPortTable(true), buffer, size);
}

} // namespace kelvora
