// Cutting the argument text: the switch and the handle.
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace pomu {
namespace {

TEST(CutCommandLine, SwitchAndHandle) {
    struct Case {
        const char* args;
        const char* switch_text;
        std::int32_t handle;
        bool out_of_range;
    };
    const Case cases[] = {
        {"", "", 0, false},
        {"   ", "", 0, false},
        {"/s", "/s", 0, false},
        {"/S 0", "/S", 0, false},
        {"  /s", "/s", 0, false},
        {"/sfoo", "/s", 0, false},
        {"/p 456", "/p", 456, false},
        {"/p:456", "/p", 456, false},
        {" /p 456", "/p", 456, false},       // the handle still from "456"
        {"  /p 456", "/p", 0, false},        // now from "p 456": no number
        {"/c:1234", "/c", 1234, false},
        {"/a 789", "/a", 789, false},
        {"/p 4 5\t6\n", "/p", 456, false},  // blanks, tabs, line feeds skipped anywhere
        {"/p 456abc", "/p", 456, false},    // reading stops at the first other character
        {"/p 12.5", "/p", 12, false},       // ties to even
        {"/p 13.5", "/p", 14, false},
        {"/p 13.49", "/p", 13, false},
        {"/p -7", "/p", -7, false},
        {"/p 2147483647", "/p", 2147483647, false},
        {"/p -2147483648", "/p", -2147483647 - 1, false},
        {"/p 2147483648", "/p", 0, true},  // outside 32 bits: 0, flagged
        {"/p 99999999999999999999999", "/p", 0, true},
        {"/p 2147483647.5", "/p", 0, true},  // rounds up out of range
        {"/p x1", "/p", 0, false},
        {"/p", "/p", 0, false},
        {"/p ", "/p", 0, false},
        {"-s", "-s", 0, false},
        {"x", "x", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("args \"") + c.args + "\"");
        CommandLine line = cut_command_line(c.args);
        EXPECT_EQ(line.switch_text, c.switch_text);
        EXPECT_EQ(line.arg_window, c.handle);
        EXPECT_EQ(line.handle_out_of_range, c.out_of_range);
    }
}

}  // namespace
}  // namespace pomu
