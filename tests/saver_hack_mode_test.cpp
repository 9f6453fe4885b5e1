// The scene run without a wake check, as a host that is not the Windows-style
// saver runs it: start, tick, the frame rate, following a change of size and
// a desktop picture that arrives after the start.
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
#include "scene_test_support.h"
#include "platform/posix/command_line.h"
#include "platform/posix/run_settings.h"
#include "saver/hack_mode.h"
#include "state/module1.h"

namespace pomu {
namespace {

using testing::FakePlatform;

// The top-left w x h pixels of a picture.
Surface top_left(const Surface& s, std::int32_t w, std::int32_t h) {
    Surface out(w, h);
    blit(out, 0, 0, w, h, s, 0, 0, RasterOp::srccopy);
    return out;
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
    EXPECT_EQ(r.m->scene.picture_frame.height(), 200);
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
        EXPECT_EQ(r.m->scene.picture_frame.width(), c.want_w);
        hack_tick(*r.m, r.p);
    }
}

TEST(HackMode, ResizeKeepsTheBearsAndTakesTheBackgroundWhereItGrows) {
    struct Case {
        const char* name;
        std::int16_t kage_mode;
        std::size_t captures_after;  // smaller: the background it has serves
        std::size_t captures_grown;  // larger than ever: the desktop is taken where it grew
    };
    const Case cases[] = {{"black", 0, 0, 0}, {"desktop", 1, 1, 2}, {"shadows", 3, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackRun r(c.kage_mode);
        hack_start(*r.m, r.p, 640, 480);
        for (int i = 0; i < 30; ++i) hack_tick(*r.m, r.p);
        const BearTable before = r.m->bears;
        hack_resize(*r.m, r.p, 100, 60);
        EXPECT_EQ(r.m->bears, before);
        EXPECT_EQ(r.m->area.scr_w, 100);
        EXPECT_EQ(r.m->scene.scr_bkg.width(), c.kage_mode == 0 ? 0 : 640)
            << "over black no buffer, else the background as it was";
        EXPECT_EQ(r.p.calls_starting("capture_desktop").size(), c.captures_after);
        hack_tick(*r.m, r.p);
        // The first picture after the change is presented whole.
        ASSERT_EQ(r.p.presented_rects.size(), 1u);
        EXPECT_EQ(r.p.presented_rects[0], (Rect{0, 0, 100, 60}));
        EXPECT_EQ(r.p.presented, testing::picture_of(*r.m));
        EXPECT_EQ(r.p.calls_starting("framebuffer_resize").back(), "framebuffer_resize 100,60")
            << "the framebuffer takes the new size";
        // Up again, and ticks go on at the new size.
        hack_resize(*r.m, r.p, 3840, 2160);
        EXPECT_EQ(r.p.calls_starting("capture_desktop").size(), c.captures_grown);
        for (int i = 0; i < 5; ++i) hack_tick(*r.m, r.p);
        EXPECT_EQ(r.p.presented.width(), 3840);
        EXPECT_EQ(r.p.presented, testing::picture_of(*r.m));
    }
}

// A new size keeps the background as it was, the shadows stamped so far
// with it, also where a smaller picture does not reach (the desktop under a
// window of the program's own can no longer be read there), and takes the
// desktop where the picture grows beyond it; where the host has no desktop
// to give any more, that part is black.
TEST(HackMode, ResizeKeepsTheBackgroundItHad) {
    struct Case {
        const char* name;
        bool desktop_later;  // the host still gives a desktop at the new size
        bool smaller_first;  // the picture shrinks before it grows
    };
    const Case cases[] = {{"grown, the desktop still readable", true, false},
                          {"grown, nothing to read any more", false, false},
                          {"smaller, then grown", true, true}};
    const Pixel later_colour = rgb(200, 100, 50), shadow = rgb(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackRun r(3);
        hack_start(*r.m, r.p, 320, 200);
        for (int i = 0; i < 20; ++i) hack_tick(*r.m, r.p);
        r.m->scene.scr_bkg.at(7, 9) = shadow;      // stands for a shadow stamped so far
        r.m->scene.scr_bkg.at(300, 190) = shadow;  // and one where a smaller picture does not reach
        const Surface old_background = r.m->scene.scr_bkg;
        if (c.desktop_later)
            r.p.desktop.fill(later_colour);
        else
            r.p.desktop = Surface();
        if (c.smaller_first) hack_resize(*r.m, r.p, 150, 90);
        hack_resize(*r.m, r.p, 400, 260);
        const Surface bkg = testing::background_of(*r.m, 400, 260);
        EXPECT_EQ(bkg.at(7, 9), shadow);
        EXPECT_EQ(bkg.at(300, 190), shadow);
        EXPECT_EQ(top_left(bkg, 320, 200), old_background) << "the old background where it lay";
        for (const auto& [x, y] : {std::pair{320, 0}, {399, 259}, {0, 200}, {319, 259}})
            EXPECT_EQ(bkg.at(x, y), c.desktop_later ? later_colour : kBlack) << x << "," << y;
    }
}

// The number of white pixels of `s` inside `r`.
int white_pixels(const Surface& s, const Rect& r) {
    int n = 0;
    for (std::int32_t y = r.y; y < r.y + r.h; ++y)
        for (std::int32_t x = r.x; x < r.x + r.w; ++x) n += s.at(x, y) == kWhite;
    return n;
}

// The frame rate: ticks 20 clock units apart on a clock of 1000 a second are
// 50 a second; after the first second the rate and the load are written as
// the hacks write theirs, white, 10 pixels in from the left edge, the last
// baseline 17 above the bottom one (all times the display scale), "Load:
// 0.0%" being the longest line, over the
// scene's picture, and that part is presented.
TEST(HackMode, TheFrameRateIsWrittenOverTheBottomLeftCorner) {
    struct Case {
        const char* name;
        bool shown;
        int w, h;
        std::int16_t display_scale;
        Rect box;  // presented after the scene's part; empty: nothing more is presented
    };
    const Case cases[] = {{"shown", true, 320, 200, 1, {10, 136, 150, 47}},
                          {"at a display scale of 2, twice as large", true, 640, 400, 2, {20, 272, 300, 94}},
                          {"cut to the picture", true, 100, 40, 1, {10, 0, 90, 23}},
                          {"tiny: the text lies beyond it", true, 3, 3, 1, {}},
                          {"not shown", false, 320, 200, 1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HackRun r(0, 1);
        r.p.clock_advances = false;
        r.p.clock = 5000;
        r.m->area.display_scale = c.display_scale;
        r.m->frame_rate.shown = c.shown;
        r.m->frame_rate.clock_per_second = 1000;
        hack_start(*r.m, r.p, c.w, c.h);
        for (int i = 0; i < 60; ++i) {
            r.p.clock += 20;
            const int before = r.p.present_count;
            hack_tick(*r.m, r.p);
            // One present of the scene, and one of the text once there is a rate.
            EXPECT_EQ(r.p.present_count - before, !c.box.empty() && i >= 50 ? 2 : 1) << "tick " << i;
        }
        if (!c.shown) {
            EXPECT_EQ(r.m->frame_rate.tenths, -1);
            continue;
        }
        EXPECT_EQ(r.m->frame_rate.tenths, 500);
        EXPECT_EQ(r.m->frame_rate.load_tenths, 0) << "the fake clock stands still within a tick";
        if (c.box.empty()) continue;
        ASSERT_EQ(r.p.presented_rects.size(), 1u);
        EXPECT_EQ(r.p.presented_rects[0], c.box);
        EXPECT_GE(white_pixels(r.p.presented, c.box), 300 * c.display_scale * c.display_scale);
        EXPECT_EQ(r.p.presented, testing::picture_of(*r.m));
    }
}

// The load: the share of the time between the rate's readings that the
// ticks took. Each present takes 5 of the clock; the ticks begin 15 after
// the last one ended.
TEST(HackMode, TheLoadIsTheShareOfTheTimeSpentInTicks) {
    HackRun r(0, 1);
    r.p.clock_advances = false;
    r.p.clock = 5000;
    r.p.on_call = [&](const std::string& call) {
        if (call == "framebuffer_present") r.p.clock += 5;
    };
    r.m->frame_rate.shown = true;
    r.m->frame_rate.clock_per_second = 1000;
    hack_start(*r.m, r.p, 320, 200);
    while (r.m->frame_rate.tenths < 0) {
        r.p.clock += 15;
        hack_tick(*r.m, r.p);
    }
    // 5 of every 20 in the tick: 50 frames a second, a load of 25 %.
    EXPECT_EQ(r.m->frame_rate.tenths, 500);
    EXPECT_EQ(r.m->frame_rate.load_tenths, 250);
}

TEST(HackMode, ResizeToTheSameSizeChangesNothing) {
    HackRun r(1);
    hack_start(*r.m, r.p, 300, 200);
    hack_tick(*r.m, r.p);
    const std::size_t calls = r.p.calls.size();
    hack_resize(*r.m, r.p, 300, 200);
    EXPECT_EQ(r.p.calls.size(), calls);
    EXPECT_FALSE(r.m->scene.changes.whole_pending());
}

// An output whose scale changes while its mode stays keeps its pixels; the
// bears take the new scale all the same.
TEST(HackMode, TheSameSizeAtANewScaleIsANewDrawingArea) {
    HackRun r(1);
    hack_start(*r.m, r.p, 300, 200);
    hack_tick(*r.m, r.p);
    r.m->area.display_scale = 2;
    hack_resize(*r.m, r.p, 300, 200);
    EXPECT_EQ(r.m->area.scr_w, 150);
    EXPECT_EQ(r.m->area.scr_h, 100);
    EXPECT_EQ(r.m->area.display_w, 300);
    EXPECT_TRUE(r.m->scene.changes.whole_pending());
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
        const Surface picture = r.p.desktop;
        r.p.desktop = Surface();  // none yet: black
        hack_start(*r.m, r.p, 320, 200);
        for (int i = 0; i < 40; ++i) hack_tick(*r.m, r.p);
        EXPECT_EQ(r.m->scene.scr_bkg.width(), 0) << "a desktop that gave only black is no buffer";
        const std::size_t captures = r.p.calls_starting("capture_desktop").size();

        r.p.desktop = picture;
        const std::int32_t presents = r.p.present_count;
        hack_desktop_arrived(*r.m, r.p);
        EXPECT_EQ(r.p.calls_starting("capture_desktop").size(), captures + (c.picture ? 1 : 0));
        EXPECT_EQ(count(r.m->scene.scr_bkg, colour), c.picture ? 320 * 200 : 0) << "the whole background";
        // The picture over the new background is given to the host at once,
        // so that an exposed part composed before the next tick matches it.
        EXPECT_EQ(r.p.present_count, presents + (c.picture ? 1 : 0));
        EXPECT_EQ(r.p.presented, testing::picture_of(*r.m)) << "shown as it now is";
        hack_tick(*r.m, r.p);
        if (!c.picture) {
            EXPECT_EQ(count(r.p.presented, colour), 0);
            continue;
        }
        ASSERT_EQ(r.p.presented_rects.size(), 1u);
        EXPECT_EQ(r.p.presented_rects[0], (Rect{0, 0, 320, 200})) << "presented whole";
        EXPECT_EQ(r.p.presented, testing::picture_of(*r.m));
        EXPECT_GT(count(r.p.presented, colour), 320 * 200 / 2);
        for (int i = 0; i < 200; ++i) hack_tick(*r.m, r.p);
        EXPECT_EQ(count(r.m->scene.scr_bkg, kBlack) > 0, c.shadows);
    }
}

}  // namespace
}  // namespace pomu
