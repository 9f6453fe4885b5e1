// The full-screen saver against the recording fake: the order of the set-up
// and start, the zones and the fall threshold, the wake rule by mouse_mode,
// the password check and what happens to the cursor trap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/module1.h"
#include "fake_platform.h"
#include "saver/saver.h"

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
// included: the order is the behaviour.
TEST(SaverStart, SetUpAndStartRunInTheirOrder) {
    FakePlatform fake;
    Module1 m;
    m.options = default_options();
    m.area.saver_active = kTrue;
    saver_setup(m, fake);
    const std::vector<std::string> expected = {
        "screen_metrics",                                 // the screen measured
        "clip_cursor 250,250,300,300",                    // the cursor trapped
        "set_cursor_pos 275,275",                         // and parked in the trap
        "form1_load",                                     // start_saver: Form1 loaded hidden
        "screen_metrics",                                 // parked off-screen
        "form1_move 15360,11520,15360,11520",             // parked off-screen
        "form1_show",                                     // shown to take the focus
        "form1_focus_picfocus",                           // shown to take the focus
        "form1_hide",                                     // hidden again
        "form1_move 0,0,15360,11520",                     // over the whole screen
        "form1_create_framebuffer 1024,768",              // buffers sized to the screen
        "form1_set_pointer custom",                       // the pointer hidden
        "get_caret_pos",                                  // the first samples
        "get_cursor_pos",                                 // the first samples
        "capture_desktop 0,0",                            // init_scene: the snapshot while hidden
        "form1_update_framebuffer",                       // init_scene: the first picture
        "form1_set_timer_interval 20",                    // the timer started
        "form1_show",                                     // shown
        "form1_set_topmost",                              // over every other window
        "form1_take_foreground",                          // in front, the keys its own
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(m.area.win_left, 0);
    EXPECT_EQ(m.area.win_top, 0);
    EXPECT_EQ(m.scene.scr_bkg.width(), 1024);
    EXPECT_EQ(m.scene.scr_work.height(), 768);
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
        const auto present = std::find(fake.calls.begin(), fake.calls.end(), "form1_update_framebuffer");
        EXPECT_LT(caret, std::find(fake.calls.begin(), fake.calls.end(), "get_cursor_pos")) << r.name;
        EXPECT_EQ(std::count(fake.calls.begin(), present, std::string("get_caret_pos")), 1) << r.name;
        // The first tick, the cursor untouched, does not wake.
        fake.calls.clear();
        saver_tick(m, fake, 0);
        EXPECT_TRUE(fake.calls_starting("verify_password").empty()) << r.name;
    }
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
    for (std::int32_t x = 0; x < m.scene.scr_bkg.width(); x += 97)
        EXPECT_EQ(m.scene.scr_bkg.at(x, 0), kBlack) << "column " << x;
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
        "form1_update_framebuffer",  "get_caret_pos",  "get_cursor_pos",  "form1_set_pointer default",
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
        EXPECT_EQ(s.fake.calls_starting("form1_update_framebuffer").size(), 1u) << "one frame";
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
        EXPECT_EQ(s.fake.calls.front(), "form1_update_framebuffer") << r.name;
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
        EXPECT_EQ(s.fake.calls_starting("form1_update_framebuffer").size(), r.frames) << r.name;
        EXPECT_EQ(s.checks(), r.checks) << r.name;
    }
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
