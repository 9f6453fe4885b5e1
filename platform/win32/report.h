// Report lines on Windows: "pomusaver: " and the line, to a debugger and to
// stderr where the program has one. Depends on nothing of the program beyond
// the report name of the seam.
#pragma once

#include <string_view>

namespace pomu::win32 {

// One line for the user; `line` has no program name and no line feed.
void report_line(std::string_view line);

}  // namespace pomu::win32
