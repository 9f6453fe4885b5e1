// Which display system a run of the Linux program draws on, and the flags
// that choose it or stop a running saver: what the command line and the
// environment decide, and that the compositor is asked only when it
// decides.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/command_line.h"
#include "platform/posix/display_system.h"

namespace pomu::posix {
namespace {

using LineRun = HackCommandLine::Run;

// Splits the text on blanks, so a row cannot hold an argument with a blank in it, and an empty
// text gives no arguments at all. The views in args point into words, which must therefore be
// complete before args is built and stay alive until the parser returns.
HackCommandLine parse(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<std::string_view> args(words.begin(), words.end());
    return parse_hack_command_line(args);
}

TEST(DisplaySystem, ChosenByTheFlagsTheEnvironmentAndTheCompositor) {
    struct Case {
        const char* name;
        const char* args;
        const char* wayland_display;
        const char* xscreensaver_window;
        bool answers;
        DisplaySystem expected;
        bool asks;  // whether the compositor is asked
    };
    constexpr auto W = DisplaySystem::wayland;
    constexpr auto X = DisplaySystem::x11;
    // From the fifth row on, answers is the opposite of what would lead to the expected system
    // (true with X, false with W), so a choice that listened to the compositor there would fail on
    // its result as well as on the count.
    const Case cases[] = {
        {"a window of its own where a compositor answers", "", "wayland-1", nullptr, true, W, true},
        {"a window of its own where none answers", "", "wayland-1", nullptr, false, X, true},
        {"the saver where a compositor answers", "/s", "wayland-1", nullptr, true, W, true},
        {"the saver where none answers", "/s", "wayland-1", nullptr, false, X, true},
        {"no WAYLAND_DISPLAY", "/s", nullptr, nullptr, true, X, false},
        {"an empty WAYLAND_DISPLAY", "", "", nullptr, true, X, false},
        {"--root is X's", "--root", "wayland-1", nullptr, true, X, false},
        {"--window-id is X's", "--window-id 0x400001", "wayland-1", nullptr, true, X, false},
        {"XScreenSaver's window is X's", "", "wayland-1", "0x400001", true, X, false},
        {"--display names an X display", "--display :3", "wayland-1", nullptr, true, X, false},
        {"the preview draws in an X window", "/p 4194305", "wayland-1", nullptr, true, X, false},
        {"the settings switch", "/c", "wayland-1", nullptr, true, X, false},
        {"--x11 wins", "--x11", "wayland-1", nullptr, true, X, false},
        {"--wayland wins", "/s --wayland", nullptr, nullptr, false, W, false},
        {"--wayland over XScreenSaver's window", "--wayland", "wayland-1", "0x400001", false, W, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HackCommandLine line = parse(c.args);
        // A refused command line carries no choice worth testing, so the test stops here with the
        // parser's reason.
        ASSERT_NE(line.run, LineRun::error) << line.error;
        int asked = 0;
        const DisplaySystem got = choose_display_system(line, c.wayland_display, c.xscreensaver_window, [&] {
            ++asked;
            return c.answers;
        });
        EXPECT_EQ(got, c.expected);
        // Exactly one call is allowed where the compositor decides: asking twice fails like not
        // asking.
        EXPECT_EQ(asked, c.asks ? 1 : 0);
    }
}

TEST(DisplaySystem, TheFlagsThatChooseAndStop) {
    struct Case {
        const char* args;
        LineRun run;
    };
    // Conflicts are refused, not settled by order. --stop goes with --wayland but not with --x11,
    // and --wayland is refused beside whatever names an X window or display.
    const Case cases[] = {
        {"--stop", LineRun::stop},
        {"--stop --wayland", LineRun::stop},
        {"/s --stop", LineRun::error},
        {"--stop --root", LineRun::error},
        {"--stop --x11", LineRun::error},
        {"--stop --record a.gif --frames 1 --size 4x4", LineRun::error},
        {"--x11 --wayland", LineRun::error},
        {"--wayland --root", LineRun::error},
        {"--wayland --window-id 0x400001", LineRun::error},
        {"--wayland --display :1", LineRun::error},
        {"/p 4194305 --wayland", LineRun::error},
        {"/c --wayland", LineRun::error},
        {"/s --wayland", LineRun::system_switch},
        {"/S --wayland", LineRun::system_switch},
        {"--wayland --fullscreen", LineRun::draw},
        {"--x11 --root", LineRun::draw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const HackCommandLine line = parse(c.args);
        EXPECT_EQ(line.run, c.run) << line.error;
        // A refusal must also give a reason to print.
        if (c.run == LineRun::error) {
            EXPECT_FALSE(line.error.empty());
        }
    }
    EXPECT_TRUE(parse("--fullscreen").fullscreen);
    EXPECT_FALSE(parse("").fullscreen);
    // Without either flag the parser leaves the matter open; choose_display_system then turns
    // automatic into wayland or x11, as the flagless rows of the first test show.
    EXPECT_EQ(parse("").display_system, DisplaySystem::automatic);
    EXPECT_EQ(parse("--x11").display_system, DisplaySystem::x11);
    EXPECT_EQ(parse("--wayland").display_system, DisplaySystem::wayland);
}

}  // namespace
}  // namespace pomu::posix
