// The full-screen saver against the recording fake: the order of the set-up
// and start, the zones and the fall threshold, the wake rule by mouse_mode,
// the password check and what happens to the cursor trap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "state/module1.h"
#include "fake_platform.h"
#include "saver/saver.h"
#include "scene_test_support.h"

namespace pomu::testing {
namespace {

Options default_options() {
    Options o;
    o.bear_count = 10;
    o.mouse_mode = 0;
    o.tick_interval = 20;
    o.falls_enabled = 0;
    o.kage_mode = 1;
    o.fall_rarity = 50;
    return o;
}

// Each bear in its own lane of an area scr_h high: bear i's top anywhere in
// the i-th of bear_count equal bands, lifted by 30 pixels.
void expect_bears_in_lanes(const Module1& m, std::int16_t scr_h) {
    const double lane_h = double(scr_h) / m.options.bear_count;
    for (std::int16_t i = 0; i < m.options.bear_count; ++i) {
        const BearState& b = m.bears[static_cast<std::size_t>(i)];
        EXPECT_GE(b.y, lane_h * i - 30) << "bear " << i << " in its lane";
        EXPECT_LT(b.y, lane_h * (i + 1) - 30) << "bear " << i << " in its lane";
    }
}

// A saver set up on a 1024 x 768 fake screen, its calls cleared.
struct RunningSaver {
    FakePlatform fake;
    Module1 m;
    explicit RunningSaver(std::int16_t mouse_mode = 0) {
        m.options = default_options();
        m.options.mouse_mode = mouse_mode;
        m.area.saver_active = kTrue;
        saver_setup(m, fake);
        fake.calls.clear();
    }
    std::size_t checks() const { return fake.calls_starting("verify_password").size(); }
};

// The platform calls of the set-up, the scene's snapshot and first picture
// included: the order is the behaviour. A Windows host relies on it: the
// cursor is trapped before Form1 exists, Form1 takes the focus while it is
// still off-screen (nothing flashes), the desktop is read while Form1 is
// hidden (the snapshot shows the desktop, not the saver), and Form1 is shown
// top-most only once the first picture is in its framebuffer.
TEST(SaverStart, SetUpAndStartRunInTheirOrder) {
    FakePlatform fake;
    Module1 m;
    m.options = default_options();
    m.area.saver_active = kTrue;
    saver_setup(m, fake);
    const std::vector<std::string> expected = {
        "screen_metrics",                                 // the screen measured
        "monitor_rects",                                  // the screen measured
        "clip_cursor 250,250,300,300",                    // the cursor trapped
        "set_cursor_pos 275,275",                         // and parked in the trap
        "form1_load",                                     // start_saver: Form1 loaded hidden
        "screen_metrics",                                 // parked off-screen
        "form1_move 15360,11520,15360,11520",             // parked off-screen
        "form1_show",                                     // shown to take the focus
        "form1_focus_picfocus",                           // shown to take the focus
        "form1_hide",                                     // hidden again
        "form1_move 0,0,15360,11520",                     // over the whole screen
        "framebuffer_resize 1024,768",              // buffers sized to the screen
        "form1_set_pointer custom",                       // the pointer hidden
        "get_caret_pos",                                  // the first samples
        "get_cursor_pos",                                 // the first samples
        "capture_desktop 0,0",                            // init_scene: the snapshot while hidden
        "framebuffer_present",                       // init_scene: the first picture
        "form1_set_timer_interval 20",                    // the timer started
        "form1_show",                                     // shown
        "form1_set_topmost",                              // over every other window
        "form1_take_foreground",                          // in front, the keys its own
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(m.area.win_left, 0);
    EXPECT_EQ(m.area.win_top, 0);
    EXPECT_EQ(m.scene.picture_frame.width(), 1024);
    EXPECT_EQ(m.scene.picture_frame.height(), 768);
    EXPECT_EQ(m.samples.last_cursor, (Point16{275, 275}));
    ASSERT_TRUE(fake.clip.has_value());
    EXPECT_EQ(*fake.clip, (Rect32{250, 250, 300, 300}));
}

// The start parks the cursor in the trap's middle. Where the system moves it
// late, a first sample of the old place would count as a movement at the
// first tick and end the saver by itself; so the sample waits, a fifth of a
// second at most, until the cursor reads the trap's middle.
TEST(SaverStart, FirstCursorSampleWaitsForTheParkedCursor) {
    struct Row {
        const char* name;
        std::int32_t late_reads;  // reads that still give the old place (-1: all of them)
        std::int32_t waited_ms;
        Point16 sample;
    };
    const Row rows[] = {
        {"moved at once", 0, 0, {275, 275}},
        {"read late three times", 3, 30, {275, 275}},
        {"read late nineteen times", 19, 190, {275, 275}},
        {"never seen to move: the wait ends", -1, 200, {900, 700}},
    };
    for (const Row& r : rows) {
        FakePlatform fake;
        fake.cursor = {900, 700};
        fake.cursor_late_reads = r.late_reads;
        Module1 m;
        m.options = default_options();
        m.options.kage_mode = 0;
        m.area.saver_active = kTrue;
        saver_setup(m, fake);
        std::int32_t waited = 0;
        for (const std::string& c : fake.calls_starting("wait_ms ")) waited += std::stoi(c.substr(8));
        EXPECT_EQ(waited, r.waited_ms) << r.name;
        EXPECT_EQ(m.samples.last_cursor, r.sample) << r.name;
        // The caret is sampled once, before the cursor; the scene starts after.
        const auto caret = std::find(fake.calls.begin(), fake.calls.end(), "get_caret_pos");
        const auto present = std::find(fake.calls.begin(), fake.calls.end(), "framebuffer_present");
        EXPECT_LT(caret, std::find(fake.calls.begin(), fake.calls.end(), "get_cursor_pos")) << r.name;
        EXPECT_EQ(std::count(fake.calls.begin(), present, std::string("get_caret_pos")), 1) << r.name;
        // The first tick, the cursor untouched, does not wake.
        fake.calls.clear();
        saver_tick(m, fake, 0);
        EXPECT_TRUE(fake.calls_starting("verify_password").empty()) << r.name;
    }
}

// A saver whose window the system will not make has nothing to show and no
// way to be woken: it says why, lifts the cursor trap and ends at once,
// before anything else of the start.
TEST(SaverStart, AFormOneThatCannotBeMadeEndsWithTheCursorFree) {
    FakePlatform fake;
    fake.form1_load_failure = "Error creating window handle.";
    Module1 m;
    m.options = default_options();
    m.area.saver_active = kTrue;
    EXPECT_THROW(saver_setup(m, fake), ProgramEnded);
    const auto load = std::find(fake.calls.begin(), fake.calls.end(), "form1_load");
    ASSERT_NE(load, fake.calls.end());
    EXPECT_EQ(std::vector<std::string>(load + 1, fake.calls.end()),
              (std::vector<std::string>{"clip_cursor null", "end_program"}));
    EXPECT_FALSE(fake.clip.has_value()) << "the cursor is left trapped";
    EXPECT_EQ(fake.reports,
              std::vector<std::string>{"the saver window could not be made: Error creating window handle."});
    EXPECT_FALSE(m.saver.started);
}

TEST(SaverStart, KageModeZeroTakesNoSnapshotAndStaysBlack) {
    FakePlatform fake;
    fake.desktop.resize(1024, 768);
    fake.desktop.fill(rgb(0, 0, 255));
    Module1 m;
    m.options = default_options();
    m.options.kage_mode = 0;
    saver_setup(m, fake);
    EXPECT_TRUE(fake.calls_starting("capture_desktop").empty());
    EXPECT_EQ(m.scene.scr_bkg.width(), 0) << "over black, no background buffer";
    const Surface background = testing::background_of(m, 1024, 768);
    for (std::int32_t x = 0; x < background.width(); x += 97)
        EXPECT_EQ(background.at(x, 0), kBlack) << "column " << x;
}

TEST(SaverStart, ScreenSizesGiveTheirZones) {
    struct Row {
        const char* name;
        double width_px, height_px, twips_per_pixel;
        std::int16_t scr_w, scr_h, zone_left, zone_right;
    };
    const Row rows[] = {
        {"1024x768", 1024, 768, 15, 1024, 768, 205, 819},
        {"800x600", 800, 600, 15, 800, 600, 160, 640},
        {"640x480", 640, 480, 15, 640, 480, 128, 512},
        {"1920x1080 at 12 twips a pixel", 1920, 1080, 12, 1920, 1080, 384, 1536},
        {"a screen wider than the 16-bit product holds", 9000, 600, 15, 9000, 600, 1800, 7200},
    };
    for (const Row& r : rows) {
        FakePlatform fake;
        fake.metrics = {r.width_px * r.twips_per_pixel, r.height_px * r.twips_per_pixel, r.twips_per_pixel,
                        r.twips_per_pixel};
        Module1 m;
        m.options = default_options();
        m.options.kage_mode = 0;
        saver_setup(m, fake);
        EXPECT_EQ(m.area.scr_w, r.scr_w) << r.name;
        EXPECT_EQ(m.area.scr_h, r.scr_h) << r.name;
        EXPECT_EQ(m.area.zone_left, r.zone_left) << r.name;
        EXPECT_EQ(m.area.zone_right, r.zone_right) << r.name;
    }
}

// The two places of Form1 in the start (parked, then over the drawing area),
// in screen pixels at 15 twips a pixel.
struct Form1Places {
    Point32 parked, shown;
    Point32 size;
};
Form1Places form1_places(const FakePlatform& fake) {
    const std::vector<std::string> moves = fake.calls_starting("form1_move ");
    Form1Places p{};
    if (moves.size() < 2) return p;
    auto read = [](const std::string& line, Point32& corner, Point32& size) {
        double l = 0, t = 0, w = 0, h = 0;
        std::sscanf(line.c_str(), "form1_move %lf,%lf,%lf,%lf", &l, &t, &w, &h);
        corner = {static_cast<std::int32_t>(l / 15), static_cast<std::int32_t>(t / 15)};
        size = {static_cast<std::int32_t>(w / 15), static_cast<std::int32_t>(h / 15)};
    };
    Point32 size2;
    read(moves[0], p.parked, p.size);
    read(moves[1], p.shown, size2);
    return p;
}

bool on_a_monitor(const std::vector<Rect32>& monitors, Point32 p) {
    for (const Rect32& r : monitors)
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
    return false;
}

// The drawing area is the rectangle that holds every monitor. Wine on Xvfb
// shows one monitor only, so the layouts are proven here: Form1 covers the
// whole of it, the zones and the lanes are measured on it, the desktop is
// read from its corner, and Form1 is parked right of and below it, where no
// monitor is.
TEST(SaverStart, DrawingAreaHoldsEveryMonitor) {
    struct Row {
        const char* name;
        std::vector<Rect32> monitors;  // the primary first
        Rect32 area;
        std::int16_t zone_left, zone_right;
    };
    const Row rows[] = {
        {"one monitor", {{0, 0, 1024, 768}}, {0, 0, 1024, 768}, 205, 819},
        {"two side by side, the right one taller",
         {{0, 0, 1920, 1080}, {1920, 0, 3200, 1440}},
         {0, 0, 3200, 1440},
         640,
         2560},
        {"three, one left of the primary",
         {{0, 0, 1920, 1080}, {-1280, 56, 0, 1080}, {1920, 0, 3840, 1200}},
         {-1280, 0, 3840, 1200},
         1024,
         4096},
        {"a portrait monitor above the primary",
         {{0, 0, 1920, 1080}, {420, -1920, 1500, 0}},
         {0, -1920, 1920, 1080},
         384,
         1536},
        {"the system names none: the screen's size", {}, {0, 0, 1024, 768}, 205, 819},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform fake;
        fake.monitors = r.monitors;
        Module1 m;
        m.options = default_options();  // kage_mode 1: the desktop is read
        m.area.saver_active = kTrue;
        saver_setup(m, fake);
        const std::int32_t w = r.area.right - r.area.left;
        const std::int32_t h = r.area.bottom - r.area.top;
        EXPECT_EQ(m.area.scr_w, w);
        EXPECT_EQ(m.area.scr_h, h);
        EXPECT_EQ(m.area.zone_left, r.zone_left);
        EXPECT_EQ(m.area.zone_right, r.zone_right);
        EXPECT_EQ(m.scene.picture_frame.width(), w);
        EXPECT_EQ(m.scene.picture_frame.height(), h);
        const Form1Places places = form1_places(fake);
        EXPECT_EQ(places.shown, (Point32{r.area.left, r.area.top})) << "Form1 covers the area";
        EXPECT_EQ(places.size, (Point32{w, h}));
        EXPECT_EQ(places.parked, (Point32{r.area.right, r.area.bottom})) << "parked beyond the area";
        EXPECT_FALSE(on_a_monitor(r.monitors, places.parked)) << "parked where a monitor shows it";
        EXPECT_EQ(fake.calls_starting("capture_desktop"),
                  std::vector<std::string>{"capture_desktop " + std::to_string(r.area.left) + "," +
                                           std::to_string(r.area.top)});
        // The lanes share the whole height: the last one lies in its last tenth.
        const BearState& last = m.bears[static_cast<std::size_t>(m.options.bear_count - 1)];
        EXPECT_GE(last.y, h * (m.options.bear_count - 1) / m.options.bear_count - 30);
        EXPECT_LT(last.y, h);
    }
}

// A display change while the saver runs: a second monitor comes to the right
// of an 800 x 600 one. The drawing area is measured again, Form1 and both
// buffers take the new area, the zones follow, every bear starts afresh in
// the new lanes, and the whole new picture is shown. The background keeps
// the old one where Form1 stood (the screen there shows the saver itself)
// and takes the desktop where the area grew.
TEST(SaverDisplayChange, StartsTheSceneAfreshOnTheNewArea) {
    const Pixel desktop_blue = rgb(0, 0, 255);
    const Pixel saver_green = rgb(0, 255, 0);  // what the screen shows where Form1 stands
    const Pixel shadow_red = rgb(255, 0, 0);   // stands for a shadow stamped so far
    FakePlatform fake;
    fake.monitors = {{0, 0, 800, 600}};
    fake.desktop.resize(1440, 600);
    fake.desktop.fill(desktop_blue);
    Module1 m;
    m.options = default_options();  // kage_mode 1
    m.area.saver_active = kTrue;
    saver_setup(m, fake);
    ASSERT_EQ(m.area.scr_w, 800);

    m.scene.scr_bkg.at(10, 10) = shadow_red;
    for (std::int32_t y = 0; y < 600; ++y)
        for (std::int32_t x = 0; x < 800; ++x) fake.desktop.at(x, y) = saver_green;
    for (BearState& b : m.bears) {
        b.x = 400;  // every bear in the middle of the old area
        b.step = 3;
    }
    fake.monitors = {{0, 0, 800, 600}, {800, 0, 1440, 480}};
    fake.calls.clear();
    Form_DisplayChange(m, fake);

    EXPECT_EQ(m.area.scr_w, 1440);
    EXPECT_EQ(m.area.scr_h, 600);
    EXPECT_EQ(m.area.zone_left, 288);
    EXPECT_EQ(m.area.zone_right, 1152);
    EXPECT_EQ(fake.calls_starting("form1_move"), std::vector<std::string>{"form1_move 0,0,21600,9000"});
    EXPECT_EQ(fake.calls_starting("framebuffer_resize"),
              std::vector<std::string>{"framebuffer_resize 1440,600"});
    EXPECT_EQ(fake.calls_starting("capture_desktop"), std::vector<std::string>{"capture_desktop 0,0"});
    EXPECT_EQ(m.scene.scr_bkg.width(), 1440);
    EXPECT_EQ(m.scene.scr_bkg.at(10, 10), shadow_red) << "the shadows so far stay";
    EXPECT_EQ(m.scene.scr_bkg.at(400, 300), desktop_blue) << "the old background, not the saver's own picture";
    EXPECT_EQ(m.scene.scr_bkg.at(1000, 100), desktop_blue) << "the desktop where the area grew";
    for (std::int16_t i = 0; i < m.options.bear_count; ++i) {
        const BearState& b = m.bears[static_cast<std::size_t>(i)];
        EXPECT_TRUE(b.x < 0 || b.x > m.area.scr_w) << "bear " << i << " starts afresh off the edge, at " << b.x;
    }
    expect_bears_in_lanes(m, 600);
    ASSERT_EQ(fake.presented_rects.size(), 1u);
    EXPECT_EQ(fake.presented_rects[0], (Rect{0, 0, 1440, 600})) << "the whole new picture is shown";
    EXPECT_EQ(fake.presented.width(), 1440);
}

// The second monitor moves from the primary's left to its right: the area
// keeps its size but not its corner, so Form1 moves, the desktop is read at
// the new corner and the whole picture is shown again.
TEST(SaverDisplayChange, SameSizeNewCornerShowsTheWholePicture) {
    FakePlatform fake;
    fake.monitors = {{0, 0, 800, 600}, {-640, 0, 0, 480}};
    fake.desktop.resize(1440, 600);
    Module1 m;
    m.options = default_options();
    m.area.saver_active = kTrue;
    saver_setup(m, fake);
    fake.monitors = {{0, 0, 800, 600}, {800, 0, 1440, 480}};
    fake.calls.clear();
    Form_DisplayChange(m, fake);
    EXPECT_EQ(m.area.scr_w, 1440);
    EXPECT_EQ(fake.calls_starting("form1_move"), std::vector<std::string>{"form1_move 0,0,21600,9000"});
    EXPECT_EQ(fake.calls_starting("capture_desktop"), std::vector<std::string>{"capture_desktop 0,0"});
    ASSERT_EQ(fake.presented_rects.size(), 1u);
    EXPECT_EQ(fake.presented_rects[0], (Rect{0, 0, 1440, 600})) << "the whole picture is shown again";
}

// Nothing happens when the display change leaves the drawing area as it was,
// before the start has ended, or outside the running saver (the preview).
TEST(SaverDisplayChange, ChangesNothingElse) {
    struct Row {
        const char* name;
        std::vector<Rect32> monitors_after;
        double dpi_after;
        std::int16_t saver_active;
        bool started;
    };
    const Row rows[] = {
        {"the same area", {{0, 0, 800, 600}}, 96, kTrue, true},
        {"the same area from other monitors", {{0, 0, 400, 600}, {400, 0, 800, 600}}, 96, kTrue, true},
        {"the same area at a dpi that still gives scale 1", {{0, 0, 800, 600}}, 120, kTrue, true},
        {"during the start", {{0, 0, 1024, 768}}, 192, kTrue, false},
        {"in the preview", {{0, 0, 1024, 768}}, 192, kFalse, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform fake;
        fake.monitors = {{0, 0, 800, 600}};
        Module1 m;
        m.options = default_options();
        m.area.saver_active = kTrue;
        saver_setup(m, fake);
        m.area.saver_active = r.saver_active;
        m.saver.started = r.started;
        fake.monitors = r.monitors_after;
        fake.dpi = r.dpi_after;
        fake.calls.clear();
        const BearTable bears = m.bears;
        Form_DisplayChange(m, fake);
        for (const std::string& c : fake.calls)
            EXPECT_TRUE(c == "primary_monitor_dpi" || c == "screen_metrics" || c == "monitor_rects") << c;
        EXPECT_EQ(m.area.scr_w, 800);
        EXPECT_EQ(m.area.display_scale, 1);
        EXPECT_TRUE(m.bears == bears);
    }
}

// The primary monitor's dpi is asked again on a display change, and the
// drawing area, Form1 and the buffers follow the scale it gives: the
// buffers keep the display's pixels, the bears' area is those divided by
// the scale. A platform that names no dpi keeps the scale it started with.
TEST(SaverDisplayChange, TakesTheScaleOfTheNewDpi) {
    struct Row {
        const char* name;
        std::int16_t scale_at_start;  // as the platform set it before the start
        Rect32 monitor_before, monitor_after;
        double dpi_after;
        std::int16_t scale, scr_w, scr_h;
    };
    const Row rows[] = {
        {"a larger screen at 192 dpi", 1, {0, 0, 800, 600}, {0, 0, 1600, 1200}, 192, 2, 800, 600},
        {"the same screen at 192 dpi", 1, {0, 0, 800, 600}, {0, 0, 800, 600}, 192, 2, 400, 300},
        {"150 % rounds up to 2", 1, {0, 0, 1200, 900}, {0, 0, 1200, 900}, 144, 2, 600, 450},
        {"back to 96 dpi", 2, {0, 0, 1600, 1200}, {0, 0, 1600, 1200}, 96, 1, 1600, 1200},
        {"no dpi keeps the scale", 2, {0, 0, 800, 600}, {0, 0, 1024, 768}, 0, 2, 512, 384},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform fake;
        fake.monitors = {r.monitor_before};
        fake.desktop.resize(1600, 1200);
        Module1 m;
        m.options = default_options();
        m.area.saver_active = kTrue;
        m.area.display_scale = r.scale_at_start;
        saver_setup(m, fake);
        fake.monitors = {r.monitor_after};
        fake.dpi = r.dpi_after;
        fake.calls.clear();
        Form_DisplayChange(m, fake);

        const std::int32_t w = r.monitor_after.right, h = r.monitor_after.bottom;
        EXPECT_EQ(m.area.display_scale, r.scale);
        EXPECT_EQ(m.area.scr_w, r.scr_w);
        EXPECT_EQ(m.area.scr_h, r.scr_h);
        EXPECT_EQ(m.area.zone_left, r.scr_w / 5);
        EXPECT_EQ(fake.calls_starting("form1_move"),
                  std::vector<std::string>{"form1_move 0,0," + std::to_string(w * 15) + "," + std::to_string(h * 15)});
        EXPECT_EQ(fake.calls_starting("framebuffer_resize"),
                  std::vector<std::string>{"framebuffer_resize " + std::to_string(w) + "," + std::to_string(h)});
        EXPECT_EQ(m.scene.picture_frame.width(), w);
        EXPECT_EQ(m.scene.picture_frame.height(), h);
        expect_bears_in_lanes(m, r.scr_h);
        ASSERT_EQ(fake.presented_rects.size(), 1u);
        EXPECT_EQ(fake.presented_rects[0], (Rect{0, 0, w, h})) << "the whole new picture is shown";
    }
}

TEST(SaverStart, FallRarityGivesTheFallThreshold) {
    struct Row {
        std::int16_t fall_rarity, fall_min_speed;
    };
    const Row rows[] = {{2, 5}, {30, 5}, {31, 8}, {60, 8}, {61, 10}, {100, 10}, {-4, 5}, {32767, 10}};
    for (const Row& r : rows) {
        Module1 m;
        m.options.fall_rarity = r.fall_rarity;
        set_drawing_area(m, 800, 600);
        EXPECT_EQ(m.area.fall_min_speed, r.fall_min_speed) << "fall_rarity " << r.fall_rarity;
    }
}

TEST(SaverTick, EveryTickSpawnsDrawsAndSamplesBeforeDeciding) {
    RunningSaver s;
    s.fake.password_result = 0;
    saver_tick(s.m, s.fake, 1);
    const std::vector<std::string> expected = {
        "framebuffer_present",  "get_caret_pos",  "get_cursor_pos",  "form1_set_pointer default",
        "verify_password", "form1_set_pointer custom", "get_caret_pos", "get_cursor_pos",
    };
    EXPECT_EQ(s.fake.calls, expected);
}

// Form1's three handlers tick only while the saver runs: in the preview
// (saver_active False) the timer, clicks and keys change nothing.
TEST(SaverHandlers, TickOnlyWhileTheSaverRuns) {
    struct Case {
        const char* name;
        void (*handler)(Module1&, Platform&);
        bool opens_check;  // a click or a key wakes; a quiet timer tick does not
    };
    const Case cases[] = {
        {"Timer1_Timer", &Timer1_Timer, false},
        {"Form_Click", &Form_Click, true},
        {"picfocus_KeyDown", &picfocus_KeyDown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningSaver s;
        s.fake.password_result = 0;
        s.m.area.saver_active = kFalse;
        c.handler(s.m, s.fake);
        EXPECT_TRUE(s.fake.calls.empty()) << "nothing runs outside the saver";
        s.m.area.saver_active = kTrue;
        c.handler(s.m, s.fake);
        EXPECT_EQ(s.fake.calls_starting("framebuffer_present").size(), 1u) << "one frame";
        EXPECT_EQ(s.checks(), c.opens_check ? 1u : 0u);
    }
}

// Whether one tick opens the password check, by mouse_mode and what changed
// since the last sample.
TEST(SaverTick, WakeRuleByMouseMode) {
    enum class Event { nothing, cursor_x, cursor_y, caret_x, caret_y, click };
    struct Row {
        const char* name;
        std::int16_t mouse_mode;
        Event event;
        bool wakes;
    };
    const Row rows[] = {
        {"mode 0, timer, nothing moved", 0, Event::nothing, false},
        {"mode 0, cursor x moved", 0, Event::cursor_x, true},
        {"mode 0, cursor y moved", 0, Event::cursor_y, true},
        {"mode 0, caret x moved", 0, Event::caret_x, true},
        {"mode 0, caret y moved", 0, Event::caret_y, true},
        {"mode 0, click or key", 0, Event::click, true},
        {"mode 1, timer, nothing moved", 1, Event::nothing, false},
        {"mode 1, cursor moved", 1, Event::cursor_x, false},
        {"mode 1, caret moved", 1, Event::caret_y, false},
        {"mode 1, click or key", 1, Event::click, true},
        // A value the dialog never stores wakes like 0: there is always a way out.
        {"mode 2, nothing moved", 2, Event::nothing, false},
        {"mode 2, cursor moved", 2, Event::cursor_x, true},
        {"mode -1, caret moved", -1, Event::caret_x, true},
        {"mode 7, click or key", 7, Event::click, true},
    };
    for (const Row& r : rows) {
        RunningSaver s(r.mouse_mode);
        s.fake.password_result = 0;
        std::int16_t cause = 0;
        switch (r.event) {
            case Event::nothing: break;
            case Event::cursor_x: s.fake.cursor.x += 1; break;
            case Event::cursor_y: s.fake.cursor.y -= 1; break;
            case Event::caret_x: s.fake.caret.x += 3; break;
            case Event::caret_y: s.fake.caret.y += 3; break;
            case Event::click: cause = 1; break;
        }
        saver_tick(s.m, s.fake, cause);
        EXPECT_EQ(s.checks(), r.wakes ? 1u : 0u) << r.name;
        // Whatever happened, the bears moved on by one frame first.
        EXPECT_EQ(s.fake.calls.front(), "framebuffer_present") << r.name;
    }
}

// Losing the activation to another program wakes the saver like a key once
// its start has ended: a frame, then the password check. Before that (Form1 is
// shown and hidden while it is prepared), in the preview and while a check is
// open it changes nothing.
TEST(SaverHandlers, LosingTheActivationWakesLikeAKey) {
    struct Row {
        const char* name;
        std::int16_t saver_active;
        bool started;
        bool check_open;
        std::size_t frames, checks;
    };
    const Row rows[] = {
        {"while the saver runs", kTrue, true, false, 1, 1},
        {"during the start", kTrue, false, false, 0, 0},
        {"in the preview", kFalse, true, false, 0, 0},
        {"while a password check is open", kTrue, true, true, 0, 0},
    };
    for (const Row& r : rows) {
        RunningSaver s(1);  // mouse_mode 1: not a movement, a wake of its own
        s.fake.password_result = 0;
        s.m.area.saver_active = r.saver_active;
        s.m.saver.started = r.started;
        s.m.saver.password_check_open = r.check_open;
        Form_Deactivate(s.m, s.fake);
        EXPECT_EQ(s.fake.calls_starting("framebuffer_present").size(), r.frames) << r.name;
        EXPECT_EQ(s.checks(), r.checks) << r.name;
    }
}

// Form1 going (closed, destroyed, the session's end) lifts the saver's
// cursor trap at once, whatever the saver was doing: during the start, while
// it runs, while a password check is open. Wine frees a dead process's clip
// itself, so the end-to-end test sees only that the cursor is free
// afterwards; the lift on the way out is proven here. Outside the saver no
// trap was set, and another program's clip is left alone.
TEST(SaverHandlers, UnloadingFormOneLiftsTheTrap) {
    struct Row {
        const char* name;
        std::int16_t saver_active;
        bool started;
        bool check_open;
        bool lifts;
    };
    const Row rows[] = {
        {"while the saver runs", kTrue, true, false, true},
        {"during the start", kTrue, false, false, true},
        {"while a password check is open", kTrue, true, true, true},
        {"in the preview", kFalse, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RunningSaver s;
        s.m.area.saver_active = r.saver_active;
        s.m.saver.started = r.started;
        s.m.saver.password_check_open = r.check_open;
        Form_Unload(s.m, s.fake);
        EXPECT_EQ(s.fake.calls, r.lifts ? std::vector<std::string>{"clip_cursor null"} : std::vector<std::string>{});
        EXPECT_EQ(s.fake.clip.has_value(), !r.lifts);
    }
}

// While Form1 goes it loses the activation, and the display may change: on
// the way out neither wakes the saver nor starts the scene afresh.
TEST(SaverHandlers, NothingWakesWhileFormOneUnloads) {
    RunningSaver s(1);
    s.fake.password_result = 0;
    s.fake.monitors = {{0, 0, 800, 600}};
    Form_Unload(s.m, s.fake);
    s.fake.calls.clear();
    Form_Deactivate(s.m, s.fake);
    Form_DisplayChange(s.m, s.fake);
    EXPECT_EQ(s.fake.calls, std::vector<std::string>{});
    EXPECT_EQ(s.m.area.scr_w, 1024);
}

// The start itself leaves the saver started, and only at its very end.
TEST(SaverStart, IsStartedOnlyOnceShownInFront) {
    FakePlatform fake;
    Module1 m;
    m.options = default_options();
    m.area.saver_active = kTrue;
    bool started_when_shown = true;
    fake.on_call = [&](const std::string& call) {
        if (call == "form1_show" || call == "form1_hide") started_when_shown &= !m.saver.started;
    };
    saver_setup(m, fake);
    EXPECT_TRUE(started_when_shown) << "started while Form1 was still being prepared";
    EXPECT_TRUE(m.saver.started);
}

TEST(SaverTick, PasswordLettingGoLiftsTheTrapThenEnds) {
    RunningSaver s;
    s.fake.password_result = 1;
    EXPECT_THROW(saver_tick(s.m, s.fake, 1), ProgramEnded);
    const std::vector<std::string> tail(s.fake.calls.end() - 4, s.fake.calls.end());
    const std::vector<std::string> expected = {"form1_set_pointer default", "verify_password", "clip_cursor null",
                                               "end_program"};
    EXPECT_EQ(tail, expected);
    EXPECT_FALSE(s.fake.clip.has_value());
}

// What the password check gives decides: nonzero lets the user go, 0 keeps
// the saver running; a platform without a screen-saver password service
// (current Windows, Wine, X) lets the user go, since the system's own lock
// screen or the desktop's locker guards the session.
TEST(SaverTick, PasswordResultDecidesTheWayOut) {
    struct Row {
        const char* name;
        std::optional<std::int32_t> result;
        bool ends;
    };
    const Row rows[] = {
        {"the check lets the user go", 1, true},
        {"any nonzero result lets the user go", -1, true},
        {"the check refuses", 0, false},
        {"no password service", std::nullopt, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        RunningSaver s;
        s.fake.password_result = r.result;
        if (r.ends) {
            EXPECT_THROW(saver_tick(s.m, s.fake, 1), ProgramEnded);
            EXPECT_FALSE(s.fake.clip.has_value()) << "the cursor is left trapped";
        } else {
            saver_tick(s.m, s.fake, 1);
            EXPECT_TRUE(s.fake.clip.has_value());
            EXPECT_EQ(s.fake.pointer, Form1Pointer::custom_invisible);
        }
        EXPECT_EQ(s.checks(), 1u);
    }
}

TEST(SaverTick, PasswordRefusedKeepsTheTrapAndResamples) {
    RunningSaver s;
    s.fake.password_result = 0;
    // The user moves the mouse while the prompt is open.
    s.fake.during_password = [&] { s.fake.cursor = {290, 260}; };
    saver_tick(s.m, s.fake, 1);
    EXPECT_EQ(s.fake.pointer, Form1Pointer::custom_invisible);
    ASSERT_TRUE(s.fake.clip.has_value());
    EXPECT_EQ(*s.fake.clip, (Rect32{250, 250, 300, 300}));
    EXPECT_EQ(s.m.samples.last_cursor, (Point16{290, 260}));
    // That movement does not by itself start a new check at the next tick.
    s.fake.during_password = nullptr;
    saver_tick(s.m, s.fake, 0);
    EXPECT_EQ(s.checks(), 1u);
    // A movement after the prompt has closed does.
    s.fake.cursor.x = 280;
    saver_tick(s.m, s.fake, 0);
    EXPECT_EQ(s.checks(), 2u);
}

TEST(SaverTick, TicksClicksAndKeysDuringTheCheckAreDropped) {
    RunningSaver s;
    s.fake.password_result = 0;
    std::int32_t presents_during = -1;
    s.fake.during_password = [&] {
        const std::int32_t before = s.fake.present_count;
        s.fake.cursor = {260, 290};
        saver_tick(s.m, s.fake, 0);  // the timer
        saver_tick(s.m, s.fake, 1);  // a click
        saver_tick(s.m, s.fake, 1);  // a key
        presents_during = s.fake.present_count - before;
    };
    saver_tick(s.m, s.fake, 1);
    EXPECT_EQ(s.checks(), 1u);
    EXPECT_EQ(presents_during, 0);
    // After the check the saver ticks again.
    s.fake.during_password = nullptr;
    const std::int32_t before = s.fake.present_count;
    saver_tick(s.m, s.fake, 0);
    EXPECT_EQ(s.fake.present_count, before + 1);
    EXPECT_EQ(s.checks(), 1u);
}

}  // namespace
}  // namespace pomu::testing
