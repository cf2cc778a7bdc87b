#pragma once

#include <string_view>
#include <vector>

namespace kelvora {

// The German help texts that the three panes start with, line by line (UTF-8). Each ends
// with a line of 40 "=" and one empty line.
extern const std::vector<std::string_view> kSendMemoHelp;
extern const std::vector<std::string_view> kTmcMemoHelp;
extern const std::vector<std::string_view> kGpsMemoHelp;

} // namespace kelvora
