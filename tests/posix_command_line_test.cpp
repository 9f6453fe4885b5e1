// The Linux program's command line (switches, where to draw, the options for
// one run, the recorder) and which settings a run reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_line_test_support.h"
#include "fake_platform.h"
#include "platform/posix/command_line.h"
#include "platform/posix/run_settings.h"
#include "saver/hack_mode.h"
#include "state/module1.h"

namespace pomu {
namespace {

using testing::FakePlatform;
using LineRun = HackCommandLine::Run;

using testing::parse;
using testing::split;


// Each row is split into words, parsed and checked for the run it leads to. The target and window
// id are compared for drawing runs alone, so in the help, version, error and recorder rows those
// two columns are fillers and prove nothing.
TEST(HackCommandLine, RunsAndTargets) {
    struct Case {
        const char* name;
        const char* args;
        LineRun run;
        DrawTarget target;
        // Ids are 32 bits wide and zero is refused. 0x40000a and 4194314 are the same id in two
        // notations (4194304 + 10), while 0x100000000 is one more than 32 bits can hold and must
        // give an error instead of wrapping round to 0.
        std::uint32_t window_id;
    };
    // A word the parser doesn't know is an error, yet the row with --version ahead of --frobnicate
    // still gives the version run. A switch that takes no value refuses one joined with =, and one
    // that needs a value refuses to end the line without it. The --size, --frames and --seed
    // values must be good as well: 8192 is too wide, 64 lacks its height, and 0 frames or a seed
    // of -1 is refused.
    const Case cases[] = {
        {"nothing: a window of its own", "", LineRun::draw, DrawTarget::own_window, 0},
        {"--window", "--window", LineRun::draw, DrawTarget::own_window, 0},
        {"--root", "--root", LineRun::draw, DrawTarget::root, 0},
        {"one dash is the same", "-root", LineRun::draw, DrawTarget::root, 0},
        {"hex window id", "--window-id 0x40000a", LineRun::draw, DrawTarget::window_id, 0x40000a},
        {"decimal window id", "-window-id 4194314", LineRun::draw, DrawTarget::window_id, 4194314},
        {"value after =", "--window-id=0X1F", LineRun::draw, DrawTarget::window_id, 0x1f},
        {"window id wins over root", "--root --window-id 77", LineRun::draw, DrawTarget::window_id, 77},
        {"root wins over window", "--window --root", LineRun::draw, DrawTarget::root, 0},
        {"help", "--help", LineRun::help, DrawTarget::own_window, 0},
        {"unknown option", "--frobnicate", LineRun::error, DrawTarget::own_window, 0},
        {"bare word", "root", LineRun::error, DrawTarget::own_window, 0},
        {"window id zero", "--window-id 0", LineRun::error, DrawTarget::own_window, 0},
        {"window id not a number", "--window-id 0xZZ", LineRun::error, DrawTarget::own_window, 0},
        {"window id too large", "--window-id 0x100000000", LineRun::error, DrawTarget::own_window, 0},
        {"value missing", "--count", LineRun::error, DrawTarget::own_window, 0},
        {"flag given a value", "--root=1", LineRun::error, DrawTarget::own_window, 0},
        {"recorder", "--record out.gif --frames 5 --size 64x48", LineRun::record, DrawTarget::own_window, 0},
        {"recorder without size", "--record out.gif --frames 5", LineRun::error, DrawTarget::own_window, 0},
        {"size without recorder", "--size 64x48", LineRun::error, DrawTarget::own_window, 0},
        {"desktop without recorder", "--desktop d.png", LineRun::error, DrawTarget::own_window, 0},
        {"recorder size too wide", "--record o.gif --frames 1 --size 8192x10", LineRun::error, DrawTarget::own_window, 0},
        {"recorder size malformed", "--record o.gif --frames 1 --size 64", LineRun::error, DrawTarget::own_window, 0},
        {"recorder no frames", "--record o.gif --frames 0 --size 64x48", LineRun::error, DrawTarget::own_window, 0},
        {"seed not a number", "--record o.gif --frames 1 --size 4x4 --seed -1", LineRun::error, DrawTarget::own_window, 0},
        {"geometry", "--geometry 640x480+10-20", LineRun::draw, DrawTarget::own_window, 0},
        {"geometry that cannot be read", "--geometry junk", LineRun::error, DrawTarget::own_window, 0},
        {"geometry empty", "--geometry=", LineRun::error, DrawTarget::own_window, 0},
        {"version", "--version", LineRun::version, DrawTarget::own_window, 0},
        {"version wins over what follows", "-version --frobnicate", LineRun::version, DrawTarget::own_window, 0},
        {"help by its short name", "-h", LineRun::help, DrawTarget::own_window, 0},
        {"frame rate", "--root --fps", LineRun::draw, DrawTarget::root, 0},
        {"the hacks' visual", "--root --visual default", LineRun::draw, DrawTarget::root, 0},
        {"visual needs a value", "--visual", LineRun::error, DrawTarget::own_window, 0},
        {"install and mono", "-root -install -mono", LineRun::draw, DrawTarget::root, 0},
        {"mono takes no value", "--mono=1", LineRun::error, DrawTarget::own_window, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HackCommandLine line = parse(split(c.args));
        // The parser's own message is streamed into the failure, so a row that unexpectedly ends
        // in an error says why.
        EXPECT_EQ(line.run, c.run) << line.error;
        if (c.run == LineRun::draw) {
            EXPECT_EQ(line.target, c.target);
            EXPECT_EQ(line.window_id, c.window_id);
        }
        // An error run must carry a message, whatever its wording. The exact texts are pinned for
        // recordings in ARecordingsMessagesNameTheFlag.
        if (c.run == LineRun::error) {
            EXPECT_FALSE(line.error.empty());
        }
    }
}

TEST(HackCommandLine, FlagsForTheDisplay) {
    EXPECT_TRUE(parse(split("--fps")).show_fps);
    EXPECT_FALSE(parse(split("--root")).show_fps);
    EXPECT_TRUE(parse(split("--no-shm")).no_shm);
    // The geometry text is kept exactly as typed. Its leading = is part of the value and must
    // survive, although = can also join a value to its switch.
    EXPECT_EQ(parse(split("--geometry =300x200+5+6")).geometry, "=300x200+5+6");
    EXPECT_EQ(parse(split("--display :7")).display, ":7");
    EXPECT_EQ(parse(split("--scale 3")).scale, 3);
    // Zero in scale means that the switch was left off. The numbers given here are accepted up to
    // 16, with 17 and -1 refused.
    EXPECT_EQ(parse(split("--root")).scale, 0);  // from the display
    EXPECT_EQ(parse(split("--scale 16")).scale, 16);
    EXPECT_EQ(parse(split("--scale 17")).run, LineRun::error);
    EXPECT_EQ(parse(split("--scale -1")).run, LineRun::error);
}

TEST(HackCommandLine, Geometries) {
    struct Case {
        const char* text;
        bool ok;
    };
    // A geometry is a size, a pair of offsets, or both, with an optional = in front. Either letter
    // case of x will do. Width 8191 passes while 0 and 8192 fail. Offsets come in twos, so one or
    // three of them are refused. The whole text has to be used up, which is why a trailing blank
    // fails, and 99999999999 must be refused, not cut down to a smaller number that happens to
    // fit.
    const Case cases[] = {
        {"800x600", true},      {"800X600+0+0", true}, {"=640x480-10+20", true}, {"+10+10", true},
        {"-0-0", true},         {"8191x1", true},      {"", false},              {"junk", false},
        {"800", false},         {"800x", false},       {"x600", false},          {"0x600", false},
        {"8192x600", false},    {"800x600+10", false}, {"800x600+", false},      {"800x600+1+2+3", false},
        {"800x600 ", false},    {"+40000+0", false},   {"=", false},             {"99999999999x1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_geometry(c.text), c.ok);
    }
}

// The settings source of a run: a screen-saver daemon's run reads only its
// command line; every other run reads the store, with the command line over it.
TEST(HackCommandLine, WhichRunsReadTheStore) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The variable's value is handed in as an argument, with null for a variable that isn't
        // set, so the rows don't depend on the environment the tests run in.
        const char* xscreensaver_window;
        bool command_line_only;
    };
    // With --root or --window-id the answer is true even without the variable. For a window of its
    // own the variable decides, and an empty one counts as not set. The /s and --record rows have
    // it set and still expect false: the kind of run comes first, so a full-screen saver or a
    // recording started under the daemon goes on reading the store.
    const Case cases[] = {
        {"--root", {"--root"}, nullptr, true},
        {"--window-id", {"--window-id", "0x400007"}, nullptr, true},
        {"own window run by the daemon", {}, "0x400007", true},
        {"own window", {}, nullptr, false},
        {"own window, the variable empty", {"--window"}, "", false},
        {"full-screen saver", {"/s"}, "0x400007", false},
        {"preview", {"/p", "77"}, nullptr, false},
        {"recorder", {"--record", "o.gif", "--frames", "1", "--size", "4x4"}, "0x400007", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HackCommandLine line = parse(c.args);
        // A row that failed to parse would compare settings of a run that never happens, so the
        // test stops there instead of reporting a misleading mismatch.
        ASSERT_NE(line.run, LineRun::error) << line.error;
        EXPECT_EQ(settings_from_command_line_only(line, c.xscreensaver_window), c.command_line_only);
    }
}

TEST(HackCommandLine, SystemSwitchesGoToMainWithADecimalHandle) {
    struct Case {
        const char* name;
        // The arguments are given as a list, not as one text to split, because one row needs a
        // single argument with a blank inside it, "/p 99".
        std::vector<std::string> args;
        LineRun run;
        const char* system_args;
    };
    // The switch keeps the letter case it was typed in, and a handle is written after one blank in
    // decimal, whichever way it came: apart, after a colon, or in the same argument. So 0x4a
    // becomes 74 (4 * 16 + 10) and /p:0x10 becomes "/p 16". Options such as --count 3 are accepted
    // beside the switch but stay out of this text, whereas a target such as --root contradicts it
    // and is an error.
    const Case cases[] = {
        {"saver", {"/s"}, LineRun::system_switch, "/s"},
        {"upper case", {"/S"}, LineRun::system_switch, "/S"},
        {"preview, handle apart", {"/p", "1234"}, LineRun::system_switch, "/p 1234"},
        {"preview, hex handle", {"/p", "0x4a"}, LineRun::system_switch, "/p 74"},
        {"preview, handle after colon", {"/p:0x10"}, LineRun::system_switch, "/p 16"},
        {"preview, one argument with a blank", {"/p 99"}, LineRun::system_switch, "/p 99"},
        {"password change", {"/a", "0"}, LineRun::system_switch, "/a 0"},
        {"settings", {"/c"}, LineRun::system_switch, "/c"},
        {"saver with an option", {"/s", "--count", "3"}, LineRun::system_switch, "/s"},
        {"unknown switch", {"/x"}, LineRun::error, ""},
        {"bad handle", {"/p", "window"}, LineRun::error, ""},
        {"switch and a target", {"/s", "--root"}, LineRun::error, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HackCommandLine line = parse(c.args);
        EXPECT_EQ(line.run, c.run) << line.error;
        if (c.run == LineRun::system_switch) {
            EXPECT_EQ(line.system_args, c.system_args);
        }
    }
}

TEST(HackCommandLine, OptionsForOneRun) {
    struct Case {
        const char* name;
        const char* args;
        bool ok;
        const char* key;   // the settings key it stands for
        const char* text;  // and the text it answers
    };
    // The delay is given in microseconds and kept in whole milliseconds: 20600 is 20.6 and becomes
    // 21, 2500 is exactly 2.5 and goes to the even neighbour 2, and 0 is lifted to 1. The other
    // numbers are refused when out of range, not clamped: a count of 0 or 16, a fall rarity of 1,
    // a background of 4, a mouse mode of 2. Trailing text, as in 3x, spoils a number too.
    const Case cases[] = {
        {"count", "--count 15", true, "number of pomu", "15"},
        {"count too many", "--count 16", false, "", ""},
        {"count none", "--count 0", false, "", ""},
        {"delay in microseconds", "--delay 20000", true, "pomu speed", "20"},
        {"delay rounds to nearest", "--delay 20600", true, "pomu speed", "21"},
        {"delay ties to even", "--delay 2500", true, "pomu speed", "2"},
        {"delay never below 1 ms", "--delay 0", true, "pomu speed", "1"},
        {"delay negative", "--delay -5", false, "", ""},
        {"delay not a number", "--delay fast", false, "", ""},
        {"falls", "--falls", true, "pomu djf", "1"},
        {"no falls", "--no-falls", true, "pomu djf", "0"},
        {"fall rarity", "--fall-rarity 2", true, "pomu kro", "2"},
        {"fall rarity too low", "--fall-rarity 1", false, "", ""},
        {"background", "--background 3", true, "kage mode", "3"},
        {"background out of range", "--background 4", false, "", ""},
        {"mouse mode", "-mouse-mode 1", true, "mouse mode", "1"},
        {"mouse mode out of range", "--mouse-mode 2", false, "", ""},
        {"number with trailing text", "--count 3x", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HackCommandLine line = parse(split(c.args));
        EXPECT_EQ(line.run != LineRun::error, c.ok) << line.error;
        // Refused rows have no override to look at, and their key and text columns are left empty.
        if (!c.ok) continue;
        const auto texts = override_settings(line.overrides);
        // One option must yield exactly one setting, so a switch that also touched another key
        // would fail here. The check has to stop the test, because reading texts[0] from an empty
        // list is undefined.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].first, c.key);
        EXPECT_EQ(texts[0].second, c.text);
    }
}

// The command line answers in place of the store, for the keys it sets, and
// nothing of it is written.
TEST(HackCommandLine, OverridesAnswerBeforeTheStoreAndAreNeverWritten) {
    // Each of the two tests that write settings uses a directory name of its own, so they can't
    // delete each other's files when run at the same time.
    const std::filesystem::path dir = std::filesystem::path(POMU_BINARY_DIR) / "linux_run_settings_test";
    // This clears what an earlier run left if it stopped at a failed assertion before the removal
    // at the end. A directory that doesn't exist is no error.
    std::filesystem::remove_all(dir);
    // Both the store below and the one inside RunSettings are built from this function, so they
    // work on the same file. The directory is captured by copy, so the function doesn't depend on
    // the local variable.
    const auto path_for = [dir](std::string_view app) { return dir / std::string(app) / "settings.ini"; };
    posix::IniSettingsStore store(path_for);
    ASSERT_TRUE(store.write("pomuSaver", "Option", "number of pomu", "12").ok());
    ASSERT_TRUE(store.write("pomuSaver", "Option", "pomu speed", "35").ok());
    // The time is taken after the two writes that prepare the file and before the command line
    // comes into play. From here on a change of the file can only come from what is being tested.
    const auto before = std::filesystem::last_write_time(dir / "pomuSaver" / "settings.ini");

    // The count given here competes with the stored 12. The stored speed of 35 is left alone, so
    // that both the override and the fall back to the store show up in one load.
    const HackCommandLine line = parse(split("--count 4 --background 0"));
    posix::RunSettings settings(line.overrides, posix::IniSettingsStore(path_for));
    // load_options reads settings through the platform, so this fake passes its reads on to
    // RunSettings. The pointer starts out null and must be set before load_options is called.
    struct OnRunSettings : FakePlatform {
        posix::RunSettings* settings = nullptr;
        std::string read_setting(std::string_view a, std::string_view s, std::string_view k,
                                 std::string_view d) override {
            return settings->read(a, s, k, d);
        }
    } p;
    p.settings = &settings;
    Options o;
    load_options(o, p);
    // Each of the three sources answers at least once: 4 and 0 come from the command line, 35 from
    // the file, and 50 from neither, as the store holds no fall rarity.
    EXPECT_EQ(o.bear_count, 4);
    EXPECT_EQ(o.kage_mode, 0);
    EXPECT_EQ(o.tick_interval, 35);  // from the store
    EXPECT_EQ(o.fall_rarity, 50);    // the default
    // The store is asked directly, past the overrides, and must still say 12 and not 4. The file
    // time then also catches a rewrite that left this value as it was.
    EXPECT_EQ(store.read("pomuSaver", "Option", "number of pomu", "10"), "12");
    EXPECT_EQ(std::filesystem::last_write_time(dir / "pomuSaver" / "settings.ini"), before);
    std::filesystem::remove_all(dir);
}

// Run by the daemon, the store plays no part: an option left off takes its
// built-in default even where the store holds another value.
TEST(HackCommandLine, WithoutTheStoreAnOptionLeftOffTakesItsDefault) {
    const std::filesystem::path dir = std::filesystem::path(POMU_BINARY_DIR) / "linux_run_settings_panel_test";
    std::filesystem::remove_all(dir);
    const auto path_for = [dir](std::string_view app) { return dir / std::string(app) / "settings.ini"; };
    posix::IniSettingsStore store(path_for);
    // The stored values differ from the defaults passed to read below (1 against 10, and 3 against
    // 1), so each result shows which source it came from.
    ASSERT_TRUE(store.write("pomuSaver", "Option", "number of pomu", "1").ok());
    ASSERT_TRUE(store.write("pomuSaver", "Option", "kage mode", "3").ok());

    struct Case {
        const char* name;
        bool without_store;
        std::int16_t bear_count;
        std::int16_t kage_mode;
    };
    // The count isn't on the command line, so it follows the store: 1 when the store is read, the
    // default 10 when it is not. The background is on the command line, so it is 0 both times,
    // over the stored 3 and the default 1.
    const Case cases[] = {{"store read", false, 1, 0}, {"store not read", true, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackCommandLine line = parse(split("--background 0"));
        // The flag is set by hand, so this test covers only what RunSettings does with it. When a
        // run should have it is the matter of WhichRunsReadTheStore.
        line.overrides.without_store = c.without_store;
        posix::RunSettings settings(line.overrides, posix::IniSettingsStore(path_for));
        // Settings travel as text, so the expected number is turned into text before the
        // comparison.
        EXPECT_EQ(settings.read("pomuSaver", "Option", "number of pomu", "10"), std::to_string(c.bear_count));
        EXPECT_EQ(settings.read("pomuSaver", "Option", "kage mode", "1"), std::to_string(c.kage_mode));
    }
    std::filesystem::remove_all(dir);
}

TEST(HackCommandLine, RecorderValues) {
    const HackCommandLine line =
        parse(split("--record out.gif --frames 500 --size 1920x1080 --seed 18446744073709551615 --desktop d.ppm"));
    ASSERT_EQ(line.run, LineRun::record) << line.error;
    EXPECT_EQ(line.record_file, "out.gif");
    EXPECT_EQ(line.frames, 500);
    EXPECT_EQ(line.width, 1920);
    EXPECT_EQ(line.height, 1080);
    // This is 2^64 - 1, the largest unsigned 64-bit number. A seed that went through a signed or
    // floating-point type on its way would not come back intact.
    EXPECT_EQ(line.seed, 18446744073709551615ull);
    EXPECT_FALSE(parse(split("--record o.gif --frames 1 --size 4x4")).seed);
    EXPECT_EQ(line.desktop_file, "d.ppm");
}

TEST(HackCommandLine, TheRecordingsOwnValues) {
    const HackCommandLine line = parse(split("--record o.webp --frames 50 --size 64x48 --warm-up 5 --rate 25 --quality 80"));
    ASSERT_EQ(line.run, LineRun::record) << line.error;
    EXPECT_EQ(line.warm_up_s, 5);
    EXPECT_EQ(line.rate, 25);
    EXPECT_EQ(line.quality, 80);
    const HackCommandLine plain = parse(split("--record o.gif --frames 1 --size 4x4"));
    EXPECT_EQ(plain.warm_up_s, 0);
    // --rate accepts 1 to 100, so 0 can't be typed and is free to mean that the switch was left
    // off.
    EXPECT_EQ(plain.rate, 0);  // a frame a tick
    EXPECT_FALSE(plain.quality);  // lossless
}

// What a recording's command line lacks or has too many of, by name: rows of
// the arguments and the message the parser gives.
TEST(HackCommandLine, ARecordingsMessagesNameTheFlag) {
    struct Case {
        const char* args;
        const char* error;
    };
    // The messages are compared word for word, so rewording one in the parser means changing its
    // row here. The rows fall into four groups: a recording that lacks its frames, its size or
    // both; a recording's switch without --record; a switch that has no effect on a recording,
    // which is refused instead of being ignored; and numbers just outside their range, quoted back
    // as typed. The --fps row puts its switch ahead of --record, so the refusal can't depend on
    // --record having been seen first.
    const Case cases[] = {
        {"--record x.gif --frames 10", "a recording needs --size WxH"},
        {"--record x.gif --size 8x8", "a recording needs --frames N"},
        {"--record x.gif", "a recording needs --frames N and --size WxH"},
        {"--frames 10 --size 8x8", "--frames belongs to a recording, which needs --record FILE"},
        {"--size 8x8", "--size belongs to a recording, which needs --record FILE"},
        {"--warm-up 3", "--warm-up belongs to a recording, which needs --record FILE"},
        {"--rate 25", "--rate belongs to a recording, which needs --record FILE"},
        {"--quality 50", "--quality belongs to a recording, which needs --record FILE"},
        {"--root --seed 4", "--seed belongs to a recording, which needs --record FILE"},
        {"--desktop d.png", "--desktop belongs to a recording, which needs --record FILE"},
        {"--record x.gif --frames 2 --size 8x8 --root", "--root changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --window", "--window changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --window-id 0x400007", "--window-id changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --geometry 64x48", "--geometry changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --display :3", "--display changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --no-shm", "--no-shm changes nothing in a recording (--record): leave it out"},
        {"--fps --record x.gif --frames 2 --size 8x8", "--fps changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --mouse-mode 1", "--mouse-mode changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --visual default", "--visual changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --install", "--install changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --mono", "--mono changes nothing in a recording (--record): leave it out"},
        {"--record x.gif --frames 2 --size 8x8 --warm-up 3601", "--warm-up takes a whole number from 0 to 3600, not \"3601\""},
        {"--record x.gif --frames 2 --size 8x8 --rate 0", "--rate takes a whole number from 1 to 100, not \"0\""},
        {"--record x.webp --frames 2 --size 8x8 --quality 101", "--quality takes a whole number from 0 to 100, not \"101\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const HackCommandLine line = parse(split(c.args));
        EXPECT_EQ(line.run, LineRun::error);
        EXPECT_EQ(line.error, c.error);
    }
    // What a recording does use stays allowed with it.
    for (const char* args : {"--record x.gif --frames 2 --size 8x8 --scale 2 --count 3 --delay 30000 --falls "
                             "--fall-rarity 5 --background 2 --no-falls --seed 1 --desktop d.png --png-frames f"}) {
        // All these switches stand on one line, so the row also shows that they are accepted
        // together, --falls beside --no-falls included.
        SCOPED_TRACE(args);
        EXPECT_EQ(parse(split(args)).run, LineRun::record) << parse(split(args)).error;
    }
}

TEST(HackCommandLine, WindowIdFromTheEnvironmentsForms) {
    // Both forms name the same window: 0x2a00000 is 44040192, and 3 more makes 44040195.
    EXPECT_EQ(parse_window_id("0x2a00003"), 0x2a00003u);
    EXPECT_EQ(parse_window_id("44040195"), 44040195u);
    EXPECT_FALSE(parse_window_id(""));
    EXPECT_FALSE(parse_window_id("0x"));
    // The C library's strtoul would skip the leading blank and accept the minus sign, turning -12
    // into a huge positive number. The parser must refuse both, so it can't be replaced by a bare
    // call to that function.
    EXPECT_FALSE(parse_window_id(" 12"));
    EXPECT_FALSE(parse_window_id("-12"));
}

// --after: the watcher that starts /s on idle, and the arguments that /s
// is given of its own command line.
TEST(HackCommandLine, StartingOnIdle) {
    struct Case {
        const char* name;
        const char* args;
        LineRun run;
        std::int32_t seconds;
        const char* saver_args;  // what /s is given after the switch
    };
    // The wait runs from 1 second to one day, 24 * 60 * 60 = 86400. The watcher starts /s itself,
    // so naming /s, a target or a recording beside --after is an error, while --help still wins.
    // The seconds and the saver's arguments are compared only in rows that expect the watcher.
    const Case cases[] = {
        {"alone", "--after 300", LineRun::after, 300, ""},
        {"joined value, options for the saver", "-after=5 --count 3 --background 0", LineRun::after, 5,
         "--count 3 --background 0"},
        {"between other options", "--count 3 --after 7 --fps", LineRun::after, 7, "--count 3 --fps"},
        {"the longest", "--after 86400", LineRun::after, 86400, ""},
        {"zero", "--after 0", LineRun::error, 0, ""},
        {"more than a day", "--after 86401", LineRun::error, 0, ""},
        {"no value", "--after", LineRun::error, 0, ""},
        {"not a number", "--after soon", LineRun::error, 0, ""},
        {"with /s", "/s --after 5", LineRun::error, 0, ""},
        {"with --root", "--after 5 --root", LineRun::error, 0, ""},
        {"with --window-id", "--after 5 --window-id 7", LineRun::error, 0, ""},
        {"with the recorder", "--after 5 --record o.gif --frames 1 --size 4x4", LineRun::error, 0, ""},
        {"help wins", "--after 5 --help", LineRun::help, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> words = split(c.args);
        const HackCommandLine line = parse(words);
        EXPECT_EQ(line.run, c.run) << line.error;
        if (c.run != LineRun::after) continue;
        EXPECT_EQ(line.after_seconds, c.seconds);
        // These views point into the strings of words, which therefore has to stay alive and
        // unchanged while they are in use.
        const std::vector<std::string_view> args(words.begin(), words.end());
        std::string given;
        // The switch must go together with its value, whether that is joined to it (-after=5, one
        // word) or apart (--after 7, two words), and the rest must keep its order. From "--count 3
        // --after 7 --fps" that leaves "--count 3 --fps". A 7 left behind would reach /s as a
        // stray word.
        for (const std::string& a : arguments_without(args, "after")) given += (given.empty() ? "" : " ") + a;
        EXPECT_EQ(given, c.saver_args);
    }
}

}  // namespace
}  // namespace pomu
