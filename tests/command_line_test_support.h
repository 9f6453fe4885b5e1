// The Linux command line as the tests give it: words of a line, parsed.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/command_line.h"

namespace pomu::testing {

inline HackCommandLine parse(std::vector<std::string> words) {
    std::vector<std::string_view> args(words.begin(), words.end());
    return parse_hack_command_line(args);
}

// The words of `text`, split at blanks.
inline std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace pomu::testing
