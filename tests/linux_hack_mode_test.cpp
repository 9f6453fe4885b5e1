// The program's command line (switches, where to draw, the options for one
// run, the recorder), its one table held against the usage, the manual page
// and the settings description, which settings a run reads, and the scene
// run without a wake check: start, tick, the frame rate, following a change
// of size and a desktop picture that arrives after the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "platform/posix/command_line.h"
#include "platform/posix/run_settings.h"
#include "saver/hack_mode.h"
#include "state/module1.h"

namespace pomu {
namespace {

using testing::FakePlatform;
using LineRun = HackCommandLine::Run;

// The views in args point into words, the function's own copy, which is gone once it returns. The
// result is read after that, so text kept in a HackCommandLine has to be held by value there, as
// the later checks of geometry, display and error rely on.
HackCommandLine parse(std::vector<std::string> words) {
    std::vector<std::string_view> args(words.begin(), words.end());
    return parse_hack_command_line(args);
}

// Cuts at white space and joins nothing back, so an empty text gives no words at all, and neither
// an empty word nor one holding a blank can come out. Cases that need such an argument, like "/p
// 99" as a single word, pass a vector to parse directly.
std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Target and window id are compared only for rows that draw; in the other rows these two columns
// just fill the struct.
TEST(HackCommandLine, RunsAndTargets) {
    struct Case {
        const char* name;
        const char* args;
        LineRun run;
        DrawTarget target;
        // 0x40000a and 4194314 in the table are the same number (4194304 + 10), so the hex and the
        // decimal row must give one id.
        std::uint32_t window_id;
    };
    // Several rows sit right at a limit: 0x100000000 is one more than 32 bits hold, and a width of
    // 8192 is one more than the 8191 that a geometry may have. The order of the words matters for
    // --version, which ends the reading before the unknown option after it could turn the run into
    // an error, but not for --root against --window-id or --window.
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
        // Printing the parser's own message here shows why a line was refused when a row expected
        // it to be taken.
        EXPECT_EQ(line.run, c.run) << line.error;
        if (c.run == LineRun::draw) {
            EXPECT_EQ(line.target, c.target);
            EXPECT_EQ(line.window_id, c.window_id);
        }
        // A refused line must also say why, so a new error path in the parser that leaves the text
        // empty fails here.
        if (c.run == LineRun::error) {
            EXPECT_FALSE(line.error.empty());
        }
    }
}

// These options leave the kind of run alone and only fill in fields, so most checks look at one
// field of a fresh parse.
TEST(HackCommandLine, FlagsForTheDisplay) {
    EXPECT_TRUE(parse(split("--fps")).show_fps);
    EXPECT_FALSE(parse(split("--root")).show_fps);
    EXPECT_TRUE(parse(split("--no-shm")).no_shm);
    // The leading = stays in the stored text: the parser checks a geometry but hands it on as it
    // was written.
    EXPECT_EQ(parse(split("--geometry =300x200+5+6")).geometry, "=300x200+5+6");
    EXPECT_EQ(parse(split("--display :7")).display, ":7");
    EXPECT_EQ(parse(split("--scale 3")).scale, 3);
    EXPECT_EQ(parse(split("--root")).scale, 0);  // from the display
    // 16 is the largest scale taken; 17 and a negative one are errors, rather than being pulled
    // into the range.
    EXPECT_EQ(parse(split("--scale 16")).scale, 16);
    EXPECT_EQ(parse(split("--scale 17")).run, LineRun::error);
    EXPECT_EQ(parse(split("--scale -1")).run, LineRun::error);
}

// The check covers the whole text, so a good beginning does not excuse what follows it.
TEST(HackCommandLine, Geometries) {
    struct Case {
        const char* text;
        bool ok;
    };
    // A size needs both numbers, each from 1 to 8191, and offsets come as a pair or not at all:
    // "+10+10" alone is good, "800x600+10" is not. 99999999999 does not fit in 32 bits and must be
    // refused, not wrapped round to some smaller width. The row with a blank at its end looks like
    // the first one but has to fail.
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
    // A null xscreensaver_window stands for a variable that is not set. The row with an empty
    // string shows that set but empty counts the same.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* xscreensaver_window;
        bool command_line_only;
    };
    // The variable decides only for a run with a window of its own. The full-screen saver and the
    // recorder have it set as well and still read the store, while --root and --window-id leave
    // the store out even without it.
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
        // A refused line would make the answer below meaningless, so this stops the whole test,
        // later rows included, instead of going on.
        ASSERT_NE(line.run, LineRun::error) << line.error;
        EXPECT_EQ(settings_from_command_line_only(line, c.xscreensaver_window), c.command_line_only);
    }
}

// The switches are passed on as one text in a single form: the letter keeps its case, and a handle
// is written in decimal after one blank, however it came in.
TEST(HackCommandLine, SystemSwitchesGoToMainWithADecimalHandle) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        LineRun run;
        const char* system_args;
    };
    // 0x4a becomes 4 * 16 + 10 = 74 and 0x10 becomes 16. An option after /s is accepted but does
    // not show up in system_args, whereas a drawing target beside a switch is a contradiction and
    // an error.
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
        // system_args means something only for a system switch, so the error rows leave their text
        // empty and it is not looked at.
        if (c.run == LineRun::system_switch) {
            EXPECT_EQ(line.system_args, c.system_args);
        }
    }
}

// Follows each option to the key and the text that a read of the settings would get, since that is
// the form in which an override takes the place of a stored value.
TEST(HackCommandLine, OptionsForOneRun) {
    struct Case {
        const char* name;
        const char* args;
        bool ok;
        const char* key;   // the settings key it stands for
        const char* text;  // and the text it answers
    };
    // The delay is given in microseconds and answered in whole milliseconds: 20600 is 20.6 and
    // gives 21, 2500 is exactly 2.5 and goes to the even 2, and 0 is lifted to 1. The other
    // numbers are not adjusted: one outside its range is refused, as with 16 for the count or 1
    // for the fall rarity.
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
        // A refused line has no override to look up; its key and text are empty in the table.
        if (!c.ok) continue;
        const auto texts = override_settings(line.overrides);
        // Exactly one entry: an option must not touch a second key, and texts[0] below needs the
        // entry to be there.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].first, c.key);
        EXPECT_EQ(texts[0].second, c.text);
    }
}

// The command line answers in place of the store, for the keys it sets, and
// nothing of it is written.
TEST(HackCommandLine, OverridesAnswerBeforeTheStoreAndAreNeverWritten) {
    // The folder's name is fixed, and an ASSERT that fails leaves the test before the removal at
    // its end. Clearing it first keeps the leftovers of such a run out of this one.
    const std::filesystem::path dir = std::filesystem::path(POMU_BINARY_DIR) / "linux_run_settings_test";
    std::filesystem::remove_all(dir);
    // dir is captured by value, so each store that is given a copy of this function has its own
    // path, and all of them lead to the same file.
    const auto path_for = [dir](std::string_view app) { return dir / std::string(app) / "settings.ini"; };
    posix::IniSettingsStore store(path_for);
    ASSERT_TRUE(store.write("pomuSaver", "Option", "number of pomu", "12").ok());
    ASSERT_TRUE(store.write("pomuSaver", "Option", "pomu speed", "35").ok());
    // Taken after the two writes above, so that a later change of the file's time can only come
    // from the run with the overrides.
    const auto before = std::filesystem::last_write_time(dir / "pomuSaver" / "settings.ini");

    // Two keys are overridden and two are not: the count competes with a stored 12, the background
    // with nothing stored, the speed comes from the file, and the fall rarity is in neither place.
    const HackCommandLine line = parse(split("--count 4 --background 0"));
    posix::RunSettings settings(line.overrides, posix::IniSettingsStore(path_for));
    // Sends the platform's setting reads to the RunSettings, so that load_options goes the whole
    // way from the overrides to the Options. The pointer owns nothing; settings is declared before
    // p and therefore outlives it.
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
    EXPECT_EQ(o.bear_count, 4);
    EXPECT_EQ(o.kage_mode, 0);
    EXPECT_EQ(o.tick_interval, 35);  // from the store
    EXPECT_EQ(o.fall_rarity, 50);    // the default
    // Read through the plain store, without the overrides: 12 shows that the 4 of the command line
    // was not saved, and the "10" passed as the default shows that the key is still there.
    EXPECT_EQ(store.read("pomuSaver", "Option", "number of pomu", "10"), "12");
    EXPECT_EQ(std::filesystem::last_write_time(dir / "pomuSaver" / "settings.ini"), before);
    std::filesystem::remove_all(dir);
}

// Run by the daemon, the store plays no part: an option left off takes its
// built-in default even where the store holds another value.
TEST(HackCommandLine, WithoutTheStoreAnOptionLeftOffTakesItsDefault) {
    // A folder of its own, not the one of the test before, so the two cannot disturb each other's
    // file when they run at the same time.
    const std::filesystem::path dir = std::filesystem::path(POMU_BINARY_DIR) / "linux_run_settings_panel_test";
    std::filesystem::remove_all(dir);
    const auto path_for = [dir](std::string_view app) { return dir / std::string(app) / "settings.ini"; };
    posix::IniSettingsStore store(path_for);
    ASSERT_TRUE(store.write("pomuSaver", "Option", "number of pomu", "1").ok());
    ASSERT_TRUE(store.write("pomuSaver", "Option", "kage mode", "3").ok());

    struct Case {
        const char* name;
        bool without_store;
        std::int16_t bear_count;
        std::int16_t kage_mode;
    };
    // The stored count is 1 and the default passed to read is 10, so the count tells which source
    // answered. The kage mode is 0 both times, because --background 0 beats the stored 3 and the
    // default 1 alike.
    const Case cases[] = {{"store read", false, 1, 0}, {"store not read", true, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackCommandLine line = parse(split("--background 0"));
        // Set by hand, because the parse of this line knows nothing of a daemon; the choice itself
        // is covered by the cases of settings_from_command_line_only.
        line.overrides.without_store = c.without_store;
        posix::RunSettings settings(line.overrides, posix::IniSettingsStore(path_for));
        EXPECT_EQ(settings.read("pomuSaver", "Option", "number of pomu", "10"), std::to_string(c.bear_count));
        EXPECT_EQ(settings.read("pomuSaver", "Option", "kage mode", "1"), std::to_string(c.kage_mode));
    }
    std::filesystem::remove_all(dir);
}

// The seed is 2^64 - 1, the largest that 64 unsigned bits hold, so a parser going through a signed
// or a narrower number would fail here.
TEST(HackCommandLine, RecorderValues) {
    const HackCommandLine line =
        parse(split("--record out.gif --frames 500 --size 1920x1080 --seed 18446744073709551615 --desktop d.ppm"));
    ASSERT_EQ(line.run, LineRun::record) << line.error;
    EXPECT_EQ(line.record_file, "out.gif");
    EXPECT_EQ(line.frames, 500);
    EXPECT_EQ(line.width, 1920);
    EXPECT_EQ(line.height, 1080);
    EXPECT_EQ(line.seed, 18446744073709551615ull);
    EXPECT_FALSE(parse(split("--record o.gif --frames 1 --size 4x4")).seed);
    EXPECT_EQ(line.desktop_file, "d.ppm");
}

// Parses the arguments that the description can produce, so that an option renamed in the parser
// alone is noticed here.
TEST(HackCommandLine, EveryArgOfTheSettingsDescriptionIsAccepted) {
    std::ifstream in(std::string(POMU_SOURCE_DIR) + "/platform/linux/pomusaver.xml");
    ASSERT_TRUE(in) << "platform/linux/pomusaver.xml";
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function named xml instead of a string.
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each arg, arg-set and arg-unset; a slider's % takes its low, high and
    // default values.
    const std::regex attr(R"re(\b(arg|arg-set|arg-unset)="([^"]*)")re");
    const std::regex number(R"re(<number\b[^>]*>)re");
    int seen = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), attr), end; it != end; ++it) {
        const std::string arg = (*it)[2];
        // One empty value makes the loop below run once for an argument without a %, where there
        // is nothing to put in.
        std::vector<std::string> values{""};
        if (arg.find('%') != std::string::npos) {
            // The element this arg belongs to.
            const std::size_t open = xml.rfind('<', static_cast<std::size_t>(it->position()));
            // From the < before the match up to, but not including, the next >. The three values
            // are searched in this piece only, so those of a neighbouring slider cannot be picked
            // up.
            const std::string element = xml.substr(open, xml.find('>', open) - open);
            values.clear();
            for (const char* name : {"low", "high", "default"}) {
                std::smatch v;
                const std::regex value(std::string("\\b") + name + R"re(="([^"]*)")re");
                ASSERT_TRUE(std::regex_search(element, v, value)) << element;
                values.push_back(v[1]);
            }
        }
        for (const std::string& v : values) {
            std::string words = arg;
            // An argument "--count %" with the value 15 would become "--count 15", which split
            // then cuts into option and value.
            if (const auto pct = words.find('%'); pct != std::string::npos) words.replace(pct, 1, v);
            SCOPED_TRACE(words);
            const HackCommandLine line = parse(split(words));
            EXPECT_EQ(line.run, LineRun::draw) << line.error;
            ++seen;
        }
    }
    // Without this, a description whose attributes the pattern no longer matches would pass, as
    // the loop would have nothing to check.
    EXPECT_GT(seen, 5);
}

// A file that cannot be opened gives an empty string and no error, so callers have to check for
// that before they rely on the text.
std::string read_source_file(const std::string& path) {
    std::ifstream in(std::string(POMU_SOURCE_DIR) + "/" + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether `text` names the option "-NAME" or "--NAME" as a word of its own.
bool names_option(const std::string& text, std::string_view name) {
    // The characters on both sides keep longer names apart: "--window-id" does not count as
    // "window", since a dash follows, nor "--no-falls" as "falls", since a letter stands before
    // the dash. A name followed directly by = does not count either. The name goes into the
    // pattern unescaped, so it must hold no character that is special there.
    const std::regex word("(^|[^-a-z])--?" + std::string(name) + "($|[^-a-z=])");
    return std::regex_search(text, word);
}

// Every row of the table has its own entry in the manual page and a line in
// the usage, and every option the manual page describes is a row (a page
// that promises a flag the program refuses is as wrong as one that leaves a
// flag out).
TEST(HackCommandLine, TheUsageAndTheManualPageDescribeTheTable) {
    std::string page = read_source_file("platform/linux/pomusaver.6x");
    ASSERT_FALSE(page.empty()) << "platform/linux/pomusaver.6x";
    // roff writes a dash as \-.
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    // An entry's head: ".B --name VALUE" or ".B --help, -h".
    std::set<std::string> described;
    // Only a .B at the start of a line and followed by a dash counts as a head, which leaves out
    // other bold text; the line break is part of the match.
    const std::regex head(R"(\n\.B (-[^\n]*))");
    const std::regex name(R"(--?([a-z][-a-z]*))");
    for (std::sregex_iterator it(page.begin(), page.end(), head), end; it != end; ++it) {
        // A copy with a name, because the inner iterator keeps pointing into this string while it
        // moves along.
        const std::string line = (*it)[1].str();
        for (std::sregex_iterator n(line.begin(), line.end(), name); n != end; ++n) {
            // A dash inside a word is no option: a name must stand at the start of the line or
            // after a blank or a comma.
            if (n->position() > 0 && line[n->position() - 1] != ' ' && line[n->position() - 1] != ',') continue;
            described.insert((*n)[1].str());
            // ".B --help, -h" has a comma and gives both "help" and "h"; a head without one gives
            // its first name only, so that a dash in the value's description is not taken for
            // another option.
            if (line.find(',') == std::string::npos) break;  // the rest names the value
        }
    }
    const std::string usage = hack_usage("pomusaver", "settings.ini");
    for (const OptionRow& row : option_rows()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(described.count(std::string(row.name))) << "the manual page has no entry for it";
        EXPECT_TRUE(names_option(usage, row.name)) << "the usage leaves it out";
    }
    // The other direction: what the page describes must be known to the parser's table, the short
    // names included.
    for (const std::string& d : described) EXPECT_NE(find_option_row(d), nullptr) << "the manual page describes --" << d;
    // The settings file is named in both.
    EXPECT_NE(page.find("pomuSaver/settings.ini"), std::string::npos);
    EXPECT_NE(usage.find("settings.ini"), std::string::npos);
}

// What the settings panel leaves off takes the built-in default, so the
// panel's defaults must be those defaults: a slider at its default, the
// choice without an argument, a box left clear all mean the built-in value.
TEST(HackCommandLine, TheSettingsDescriptionsDefaultsAreTheBuiltInOnes) {
    const std::string xml = read_source_file("platform/linux/pomusaver.xml");
    ASSERT_FALSE(xml.empty());
    // Looks up the built-in value by its settings key, in the same text form that the overrides
    // answer with. A key that is not in the table gives "?", which makes a slider's comparison
    // fail instead of passing unnoticed.
    auto default_text = [](std::string_view key) {
        for (const OptionSpec& o : kOptionTable)
            if (o.key == key) return option_to_text(o.default_value);
        return std::string("?");
    };
    // An attribute that is absent and one that is empty both give an empty string; the count of
    // default choices below relies on this. The =" in the pattern keeps "arg" from matching
    // "arg-set".
    auto attribute = [](const std::string& element, const char* name) {
        std::smatch v;
        const std::regex value(std::string("\\b") + name + R"re(="([^"]*)")re");
        return std::regex_search(element, v, value) ? v[1].str() : std::string();
    };
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns one.
    auto overrides_of = [](std::string words) {
        const HackCommandLine line = parse(split(words));
        EXPECT_EQ(line.run, LineRun::draw) << words << ": " << line.error;
        return override_settings(line.overrides);
    };
    const std::regex element(R"re(<(number|option|boolean)\b[^>]*>)re");
    int sliders = 0, defaults_chosen = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it) {
        const std::string e = (*it)[0];
        SCOPED_TRACE(e);
        if ((*it)[1] == "number") {
            std::string arg = attribute(e, "arg");
            // Needs a % in the argument: without one, find gives npos and replace throws
            // std::out_of_range, which fails the test.
            arg.replace(arg.find('%'), 1, attribute(e, "default"));
            // The comparison is made on the settings text after parsing, so a slider in
            // microseconds is held against a default in milliseconds without any conversion here.
            for (const auto& [key, text] : overrides_of(arg)) EXPECT_EQ(text, default_text(key)) << key;
            ++sliders;
        } else {
            const std::string set = attribute(e, "arg-set");
            // Without arg-set the line parsed below is empty, which is a plain run with no
            // overrides, so the loop after it has nothing to compare.
            if (set.empty()) ++defaults_chosen;
            // A box or a choice that sets an option sets it to something
            // other than its default.
            for (const auto& [key, text] : overrides_of(set)) EXPECT_NE(text, default_text(key)) << key;
        }
    }
    // The two counts are exact, so an element the pattern misses is noticed; adding a slider to
    // the description means raising the number here.
    EXPECT_EQ(sliders, 3);
    EXPECT_EQ(defaults_chosen, 1);  // the background's default choice
}

// Both accepted forms are the same id: 0x2a00003 is 44040192 + 3. A blank or a sign in front is
// refused, though common number readers such as strtoul would skip or accept it.
TEST(HackCommandLine, WindowIdFromTheEnvironmentsForms) {
    EXPECT_EQ(parse_window_id("0x2a00003"), 0x2a00003u);
    EXPECT_EQ(parse_window_id("44040195"), 44040195u);
    EXPECT_FALSE(parse_window_id(""));
    EXPECT_FALSE(parse_window_id("0x"));
    EXPECT_FALSE(parse_window_id(" 12"));
    EXPECT_FALSE(parse_window_id("-12"));
}

// --- the run without a wake check ---------------------------------------------

struct HackRun {
    std::unique_ptr<Module1> m = std::make_unique<Module1>();
    FakePlatform p;
    // Fills the options directly instead of loading them, so no stored setting plays a part. The
    // desktop has a single colour, which lets a test recognise captured background by its pixels.
    HackRun(std::int16_t kage_mode, std::int16_t bears = 10) {
        m->options.bear_count = bears;
        m->options.tick_interval = 20;
        m->options.kage_mode = kage_mode;
        m->options.fall_rarity = 50;
        p.clock_advances = true;
        p.desktop.resize(2000, 1200);
        p.desktop.fill(rgb(10, 20, 30));
    }
};

// Mode 1 is used because it takes the desktop: one capture and one present must be done when
// hack_start returns, before any tick.
TEST(HackMode, StartSizesTheBuffersAndPresentsAWholePicture) {
    HackRun r(1);
    hack_start(*r.m, r.p, 320, 200);
    EXPECT_EQ(r.m->area.scr_w, 320);
    EXPECT_EQ(r.m->area.scr_h, 200);
    EXPECT_EQ(r.m->scene.scr_bkg.width(), 320);
    EXPECT_EQ(r.m->scene.scr_work.height(), 200);
    EXPECT_EQ(r.p.present_count, 1);
    EXPECT_EQ(r.p.presented.width(), 320);
    EXPECT_EQ(r.p.calls_starting("capture_desktop").size(), 1u);
    EXPECT_EQ(r.m->scene.scr_bkg.at(5, 5), rgb(10, 20, 30));
    // No wake check: a tick samples neither the caret nor the cursor.
    hack_tick(*r.m, r.p);
    // Exactly one more present than after the start, so a tick shows its picture in one go.
    EXPECT_EQ(r.p.present_count, 2);
    EXPECT_TRUE(r.p.calls_starting("get_cursor_pos").empty());
    EXPECT_TRUE(r.p.calls_starting("verify_password").empty());
}

// Each side is limited by itself: 9000 x 100 loses only width, and a side of zero becomes 1, so
// the buffers are never empty.
TEST(HackMode, SizesAreKeptToWhatTheSceneIsBuiltFor) {
    struct Case {
        const char* name;
        int w, h, want_w, want_h;
    };
    const Case cases[] = {
        {"tiny", 1, 1, 1, 1},
        {"zero", 0, 0, 1, 1},
        {"wider than the zone arithmetic holds", 9000, 100, kMaxDrawingSide, 100},
        {"large screen", 3840, 2160, 3840, 2160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackRun r(0);
        hack_start(*r.m, r.p, c.w, c.h);
        EXPECT_EQ(r.m->area.scr_w, c.want_w);
        EXPECT_EQ(r.m->area.scr_h, c.want_h);
        EXPECT_EQ(r.m->scene.scr_work.width(), c.want_w);
        // A tick at each size as well, since the drawing has to cope with a picture of a single
        // pixel and not just the allocation.
        hack_tick(*r.m, r.p);
    }
}

TEST(HackMode, ResizeKeepsTheBearsAndTakesTheBackgroundAgain) {
    struct Case {
        const char* name;
        std::int16_t kage_mode;
        std::size_t captures_after;
    };
    // The number of captures covers the whole run: one at the start and one for the new size make
    // 2, and black takes none at either time.
    const Case cases[] = {{"black", 0, 0}, {"desktop", 1, 2}, {"shadows", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackRun r(c.kage_mode);
        hack_start(*r.m, r.p, 640, 480);
        // Lets the scene run on, so the table compared below is not simply the one that hack_start
        // sets up.
        for (int i = 0; i < 30; ++i) hack_tick(*r.m, r.p);
        // A copy, because hack_resize works on the Module1 that holds the table; a reference would
        // compare the table with itself.
        const BearTable before = r.m->bears;
        hack_resize(*r.m, r.p, 100, 60);
        // The whole table stays equal although 640 x 480 shrinks to 100 x 60, so a resize must not
        // move or restart bears that are now outside.
        EXPECT_EQ(r.m->bears, before);
        EXPECT_EQ(r.m->area.scr_w, 100);
        EXPECT_EQ(r.m->scene.scr_bkg.width(), 100);
        EXPECT_EQ(r.p.calls_starting("capture_desktop").size(), c.captures_after);
        hack_tick(*r.m, r.p);
        // The first picture after the change is presented whole.
        ASSERT_EQ(r.p.presented_rects.size(), 1u);
        EXPECT_EQ(r.p.presented_rects[0], (Rect{0, 0, 100, 60}));
        EXPECT_EQ(r.p.presented, r.m->scene.scr_work);
        EXPECT_EQ(r.p.calls_starting("framebuffer_resize").back(), "framebuffer_resize 100,60")
            << "the framebuffer takes the new size";
        // Up again, and ticks go on at the new size.
        hack_resize(*r.m, r.p, 3840, 2160);
        for (int i = 0; i < 5; ++i) hack_tick(*r.m, r.p);
        EXPECT_EQ(r.p.presented.width(), 3840);
        // Whatever parts the ticks presented, the platform's picture has to equal the work buffer;
        // a changed area that was left out would show as a difference.
        EXPECT_EQ(r.p.presented, r.m->scene.scr_work);
    }
}

// The number of white pixels of `s` inside `r`.
int white_pixels(const Surface& s, const Rect& r) {
    // The right and bottom edges are exclusive, and each comparison adds 0 or 1. The rectangle has
    // to lie inside the surface, as the pixels are read without a check here.
    int n = 0;
    for (std::int32_t y = r.y; y < r.y + r.h; ++y)
        for (std::int32_t x = r.x; x < r.x + r.w; ++x) n += s.at(x, y) == kWhite;
    return n;
}

// The frame rate: ticks 20 clock units apart on a clock of 1000 a second are
// 50 a second; after the first second the rate is written white on black in
// the bottom-left corner over the scene's picture, and that part presented.
TEST(HackMode, TheFrameRateIsWrittenInTheBottomLeftCorner) {
    struct Case {
        const char* name;
        bool shown;
        int w, h;
        int min_white;  // pixels of the text
    };
    // A doubled font turns each pixel into 2 x 2, hence 4 * 60 = 240 for the large picture. At 3 x
    // 3 hardly any of the text is left, so that row asks for no white and is about the box staying
    // inside.
    const Case cases[] = {{"shown", true, 320, 200, 60},
                          {"shown large, the font doubled", true, 800, 600, 240},
                          {"tiny: the box is cut to the picture", true, 3, 3, 0},
                          {"not shown", false, 320, 200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackRun r(0, 1);
        // The clock is moved by the loop alone, so ticks are exactly 20 units apart and the rate
        // comes out exact.
        r.p.clock_advances = false;
        r.p.clock = 5000;
        r.m->frame_rate.shown = c.shown;
        r.m->frame_rate.clock_per_second = 1000;
        hack_start(*r.m, r.p, c.w, c.h);
        for (int i = 0; i < 60; ++i) {
            r.p.clock += 20;
            const int before = r.p.present_count;
            hack_tick(*r.m, r.p);
            // One present of the scene, and one of the box once there is a rate.
            EXPECT_EQ(r.p.present_count - before, c.shown && i >= 50 ? 2 : 1) << "tick " << i;
        }
        if (!c.shown) {
            // -1 stands for no rate measured; with the display off it must stay so even after more
            // than a second of ticks.
            EXPECT_EQ(r.m->frame_rate.tenths, -1);
            continue;
        }
        // In tenths: 1000 / 20 = 50.0 frames a second is kept as 500.
        EXPECT_EQ(r.m->frame_rate.tenths, 500);
        ASSERT_EQ(r.p.presented_rects.size(), 1u);
        // The rectangles are those of the latest present, which is the box, since it comes after
        // the scene's.
        const Rect box = r.p.presented_rects[0];
        EXPECT_EQ(box.x, 0);
        EXPECT_EQ(box.y + box.h, c.h);
        EXPECT_LE(box.w, c.w);
        EXPECT_GE(white_pixels(r.p.presented, box), c.min_white);
        // The text is therefore drawn into the work buffer as well, not just put on the screen
        // over it.
        EXPECT_EQ(r.p.presented, r.m->scene.scr_work);
    }
}

// A repeated size must end early: no new capture, no framebuffer change and no present, and the
// next tick is not made to show the whole picture again.
TEST(HackMode, ResizeToTheSameSizeChangesNothing) {
    HackRun r(1);
    hack_start(*r.m, r.p, 300, 200);
    hack_tick(*r.m, r.p);
    const std::size_t calls = r.p.calls.size();
    hack_resize(*r.m, r.p, 300, 200);
    EXPECT_EQ(r.p.calls.size(), calls);
    EXPECT_FALSE(r.m->scene.changes.whole_pending());
}

// A desktop picture that a host's helper delivers after the start: the bears
// walked over black meanwhile; the picture replaces the whole background,
// the next tick presents it whole, and in modes 2 and 3 shadows are stamped
// over it from then on. Over black (mode 0) nothing is taken.
TEST(HackMode, ADesktopThatArrivesLateReplacesTheBackground) {
    struct Case {
        const char* name;
        std::int16_t kage_mode;
        bool picture;  // the background is the picture afterwards
        bool shadows;  // shadows are stamped over it within 200 ticks
    };
    const Case cases[] = {{"black", 0, false, false},
                          {"desktop", 1, true, false},
                          {"random shadows", 2, true, true},
                          {"blacked out bit by bit", 3, true, true}};
    // Has to be the colour that HackRun fills the desktop with, as the counts below use it to tell
    // the picture from black.
    const Pixel colour = rgb(10, 20, 30);
    auto count = [&](const Surface& s, Pixel p) {
        int n = 0;
        for (std::int32_t y = 0; y < s.height(); ++y)
            for (std::int32_t x = 0; x < s.width(); ++x) n += s.at(x, y) == p;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackRun r(c.kage_mode);
        // Copied before the platform's desktop is emptied, to be handed back as the late picture.
        const Surface picture = r.p.desktop;
        r.p.desktop = Surface();  // none yet: black
        hack_start(*r.m, r.p, 320, 200);
        for (int i = 0; i < 40; ++i) hack_tick(*r.m, r.p);
        EXPECT_EQ(count(r.m->scene.scr_bkg, colour), 0);
        // Counted only now, so that the captures made at the start, which depend on the mode, do
        // not matter; the arrival is checked by the difference.
        const std::size_t captures = r.p.calls_starting("capture_desktop").size();

        r.p.desktop = picture;
        hack_desktop_arrived(*r.m, r.p);
        EXPECT_EQ(r.p.calls_starting("capture_desktop").size(), captures + (c.picture ? 1 : 0));
        // All 64000 pixels must have the colour, so nothing of the black background, nor anything
        // stamped on it in the first 40 ticks, remains.
        EXPECT_EQ(count(r.m->scene.scr_bkg, colour), c.picture ? 320 * 200 : 0) << "the whole background";
        hack_tick(*r.m, r.p);
        if (!c.picture) {
            EXPECT_EQ(count(r.p.presented, colour), 0);
            continue;
        }
        ASSERT_EQ(r.p.presented_rects.size(), 1u);
        EXPECT_EQ(r.p.presented_rects[0], (Rect{0, 0, 320, 200})) << "presented whole";
        EXPECT_EQ(r.p.presented, r.m->scene.scr_work);
        // Bears are drawn over the picture, so not every pixel keeps its colour; more than half,
        // 32000, must.
        EXPECT_GT(count(r.p.presented, colour), 320 * 200 / 2);
        for (int i = 0; i < 200; ++i) hack_tick(*r.m, r.p);
        // The new background held no black pixel, so black in it now comes from stamped shadows.
        // In mode 1 there must be none: the bears go into the work buffer and leave the background
        // as it was.
        EXPECT_EQ(count(r.m->scene.scr_bkg, kBlack) > 0, c.shadows);
    }
}

}  // namespace
}  // namespace pomu
