// Cutting the argument text the screen-saver host passes: the switch and the
// window handle behind it. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pomu {

struct HandleReading {
    std::int32_t value = 0;
    bool out_of_range = false;  // the number did not fit 32 bits; value is then 0
};

struct CommandLine {
    std::string switch_text;     // at most two characters
    std::int32_t arg_window = 0;
    bool handle_out_of_range = false;
};

// The leading blanks removed, the first two characters (or all, if fewer).
std::string cut_switch(std::string_view args);

// Reads a decimal number: blanks, tabs and line feeds are skipped wherever
// they stand, reading stops at the first other character that cannot continue
// the number, a text that does not begin with a number gives 0; the value is
// rounded to nearest, ties to even. A value outside the 32-bit signed range
// gives 0 and is flagged.
HandleReading read_handle(std::string_view text);

// The switch, and the handle read from the 4th character of `args` on.
CommandLine cut_command_line(std::string_view args);

}  // namespace pomu
