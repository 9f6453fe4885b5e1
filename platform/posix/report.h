// Report lines of the Linux program: one line on stderr, the program's name
// in front, written in one piece so that lines of two processes do not mix.
// The one place the name is spelled for the user on Linux. POSIX only.
#pragma once

#include <string_view>

namespace pomu::posix {

// "pomusaver: " + line + "\n" on stderr; a line that ends in a line feed
// gets no second one.
void report(std::string_view line);

}  // namespace pomu::posix
