// Feeds arbitrary bytes to the profile reader: it must never crash, and what it gives is
// either settings or an error naming the file, never both, with each setting an option and
// a line inside the text.

#include "profile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kelvora::profile::ProfileRead read = kelvora::profile::ParseProfile(text, "p.toml", "");
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    const bool consistent =
        read.error.empty() ? true : read.settings.empty() && read.error.starts_with("p.toml");
    if (!consistent) {
        std::fprintf(stderr, "settings beside an error: %s\n", read.error.c_str());
        std::abort();
    }
    for (const kelvora::profile::Setting& setting : read.settings) {
        if (!setting.option.starts_with("--") || setting.line < 1 || setting.line > lines) {
            std::fprintf(stderr, "setting %s on line %d of %d\n", setting.option.c_str(),
                         setting.line, lines);
            std::abort();
        }
    }
    return 0;
}
