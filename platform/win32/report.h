// Report lines on Windows, to a debugger and to stderr. Depends on nothing of the program but the seam.
#pragma once

#include <string_view>

namespace pomu::win32 {

// One line for the user; `line` has no program name and no line feed.
void report_line(std::string_view line);

}  // namespace pomu::win32
