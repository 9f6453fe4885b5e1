// The program's command line (switches, where to draw, the options for one
// run, the recorder) and the scene run without a wake check: start, tick
// and following a change of size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "state/module1.h"
#include "fake_platform.h"
#include "platform/linux/run_settings.h"
#include "saver/hack_mode.h"

namespace pomu {
namespace {

using testing::FakePlatform;
using LineRun = HackCommandLine::Run;

HackCommandLine parse(std::vector<std::string> words) {
    std::vector<std::string_view> args(words.begin(), words.end());
    return parse_hack_command_line(args);
}

std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(HackCommandLine, RunsAndTargets) {
    struct Case {
        const char* name;
        const char* args;
        LineRun run;
        DrawTarget target;
        std::uint32_t window_id;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HackCommandLine line = parse(split(c.args));
        EXPECT_EQ(line.run, c.run) << line.error;
        if (c.run == LineRun::draw) {
            EXPECT_EQ(line.target, c.target);
            EXPECT_EQ(line.window_id, c.window_id);
        }
        if (c.run == LineRun::error) {
            EXPECT_FALSE(line.error.empty());
        }
    }
}

TEST(HackCommandLine, SystemSwitchesGoToMainWithADecimalHandle) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        LineRun run;
        const char* system_args;
    };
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
        if (!c.ok) continue;
        const auto texts = override_settings(line.overrides);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].first, c.key);
        EXPECT_EQ(texts[0].second, c.text);
    }
}

// The command line answers in place of the store, for the keys it sets, and
// nothing of it is written.
TEST(HackCommandLine, OverridesAnswerBeforeTheStoreAndAreNeverWritten) {
    const std::filesystem::path dir = std::filesystem::path(POMU_BINARY_DIR) / "linux_run_settings_test";
    std::filesystem::remove_all(dir);
    const auto path_for = [dir](std::string_view app) { return dir / std::string(app) / "settings.ini"; };
    linux_store::IniSettingsStore store(path_for);
    ASSERT_TRUE(store.write("pomuSaver", "Option", "number of pomu", "12").ok);
    ASSERT_TRUE(store.write("pomuSaver", "Option", "pomu speed", "35").ok);
    const auto before = std::filesystem::last_write_time(dir / "pomuSaver" / "settings.ini");

    const HackCommandLine line = parse(split("--count 4 --background 0"));
    linux_store::RunSettings settings(line.overrides, linux_store::IniSettingsStore(path_for));
    struct OnRunSettings : FakePlatform {
        linux_store::RunSettings* settings = nullptr;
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
    EXPECT_EQ(store.read("pomuSaver", "Option", "number of pomu", "10"), "12");
    EXPECT_EQ(std::filesystem::last_write_time(dir / "pomuSaver" / "settings.ini"), before);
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
    EXPECT_EQ(line.seed, 18446744073709551615ull);
    EXPECT_FALSE(parse(split("--record o.gif --frames 1 --size 4x4")).seed);
    EXPECT_EQ(line.desktop_file, "d.ppm");
}

TEST(HackCommandLine, EveryArgOfTheSettingsDescriptionIsAccepted) {
    std::ifstream in(std::string(POMU_SOURCE_DIR) + "/platform/linux/pomusaver.xml");
    ASSERT_TRUE(in) << "platform/linux/pomusaver.xml";
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each arg, arg-set and arg-unset; a slider's % takes its low, high and
    // default values.
    const std::regex attr(R"re(\b(arg|arg-set|arg-unset)="([^"]*)")re");
    const std::regex number(R"re(<number\b[^>]*>)re");
    int seen = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), attr), end; it != end; ++it) {
        const std::string arg = (*it)[2];
        std::vector<std::string> values{""};
        if (arg.find('%') != std::string::npos) {
            // The element this arg belongs to.
            const std::size_t open = xml.rfind('<', static_cast<std::size_t>(it->position()));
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
            if (const auto pct = words.find('%'); pct != std::string::npos) words.replace(pct, 1, v);
            SCOPED_TRACE(words);
            const HackCommandLine line = parse(split(words));
            EXPECT_EQ(line.run, LineRun::draw) << line.error;
            ++seen;
        }
    }
    EXPECT_GT(seen, 5);
}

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
    EXPECT_EQ(r.p.present_count, 2);
    EXPECT_TRUE(r.p.calls_starting("get_cursor_pos").empty());
    EXPECT_TRUE(r.p.calls_starting("verify_password").empty());
}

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
        hack_tick(*r.m, r.p);
    }
}

TEST(HackMode, ResizeKeepsTheBearsAndTakesTheBackgroundAgain) {
    struct Case {
        const char* name;
        std::int16_t kage_mode;
        std::size_t captures_after;
    };
    const Case cases[] = {{"black", 0, 0}, {"desktop", 1, 2}, {"shadows", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackRun r(c.kage_mode);
        hack_start(*r.m, r.p, 640, 480);
        for (int i = 0; i < 30; ++i) hack_tick(*r.m, r.p);
        const BearTable before = r.m->bears;
        hack_resize(*r.m, r.p, 100, 60);
        EXPECT_EQ(r.m->bears, before);
        EXPECT_EQ(r.m->area.scr_w, 100);
        EXPECT_EQ(r.m->scene.scr_bkg.width(), 100);
        EXPECT_EQ(r.p.calls_starting("capture_desktop").size(), c.captures_after);
        hack_tick(*r.m, r.p);
        // The first picture after the change is presented whole.
        ASSERT_EQ(r.p.presented_rects.size(), 1u);
        EXPECT_EQ(r.p.presented_rects[0], (Rect{0, 0, 100, 60}));
        EXPECT_EQ(r.p.presented, r.m->scene.scr_work);
        // Up again, and ticks go on at the new size.
        hack_resize(*r.m, r.p, 3840, 2160);
        for (int i = 0; i < 5; ++i) hack_tick(*r.m, r.p);
        EXPECT_EQ(r.p.presented.width(), 3840);
        EXPECT_EQ(r.p.presented, r.m->scene.scr_work);
    }
}

TEST(HackMode, ResizeToTheSameSizeChangesNothing) {
    HackRun r(1);
    hack_start(*r.m, r.p, 300, 200);
    hack_tick(*r.m, r.p);
    const std::size_t calls = r.p.calls.size();
    hack_resize(*r.m, r.p, 300, 200);
    EXPECT_EQ(r.p.calls.size(), calls);
    EXPECT_FALSE(r.m->scene.full_refresh);
}

}  // namespace
}  // namespace pomu
