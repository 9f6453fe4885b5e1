// The preview start against the recording fake: its order, the units of the
// drawing area (twips) and of the picture (pixels), and a handle that names
// no window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/module1.h"
#include "fake_platform.h"
#include "preview/preview.h"

namespace pomu::testing {
namespace {

constexpr std::int32_t kHost = 4242;

TEST(Preview, StartRunsInItsOrder) {
    FakePlatform fake;
    fake.windows[kHost] = {300, 200, 452, 312};  // 152 x 112 pixels
    Module1 m;
    m.options.kage_mode = 2;
    preview_start(m, fake, kHost);
    const std::vector<std::string> expected = {
        "get_window_rect 4242",
        "screen_metrics",
        "form1_load",
        "form1_add_child_style",
        "form1_set_parent 4242",
        "screen_metrics",
        "form1_move 0,0,2280,1680",                   // twips, from the host's corner
        "framebuffer_resize 152,112",           // pixels
        "capture_desktop 0,0",
        "framebuffer_present",
        "form1_show",
    };
    EXPECT_EQ(fake.calls, expected);
}

TEST(Preview, DrawingAreaInTwipsPictureInPixels) {
    struct Row {
        const char* name;
        Rect32 host;
        double twips_per_pixel;
        std::int16_t scr_w, scr_h;
        std::int32_t width_px, height_px;
    };
    const Row rows[] = {
        {"152 x 112 at 15 twips", {0, 0, 152, 112}, 15, 2280, 1680, 152, 112},
        {"152 x 112 at 12 twips (120 dpi)", {10, 20, 162, 132}, 12, 1824, 1344, 152, 112},
        {"a window of no area", {5, 5, 5, 5}, 15, 0, 0, 0, 0},
        {"wider than 16 bits of twips hold", {0, 0, 3000, 100}, 15, 32767, 1500, 2184, 100},
    };
    for (const Row& r : rows) {
        FakePlatform fake;
        fake.metrics.twips_per_pixel_x = r.twips_per_pixel;
        fake.metrics.twips_per_pixel_y = r.twips_per_pixel;
        fake.windows[kHost] = r.host;
        Module1 m;
        m.options.kage_mode = 0;
        preview_start(m, fake, kHost);
        EXPECT_EQ(m.area.win_left, 0) << r.name;
        EXPECT_EQ(m.area.win_top, 0) << r.name;
        EXPECT_EQ(m.area.scr_w, r.scr_w) << r.name;
        EXPECT_EQ(m.area.scr_h, r.scr_h) << r.name;
        EXPECT_EQ(fake.presented.width(), r.width_px) << r.name;
        EXPECT_EQ(fake.presented.height(), r.height_px) << r.name;
    }
}

TEST(Preview, TheWholePictureIsShownWithTheBear) {
    FakePlatform fake;
    fake.windows[kHost] = {0, 0, 152, 112};
    Module1 m;
    m.options.kage_mode = 0;
    preview_start(m, fake, kHost);
    ASSERT_EQ(fake.presented_rects.size(), 1u);
    EXPECT_EQ(fake.presented_rects[0], (Rect{0, 0, 152, 112}));
    EXPECT_EQ(fake.presented, m.scene.scr_bkg);
    // The bear's frame 2 stands at (35, 15): something other than black there.
    bool bear = false;
    for (std::int32_t y = 15; y < 100; ++y)
        for (std::int32_t x = 35; x < 120; ++x) bear = bear || fake.presented.at(x, y) != kBlack;
    EXPECT_TRUE(bear);
    EXPECT_EQ(fake.presented.at(0, 0), kBlack);
}

TEST(Preview, AHandleOfNoWindowEndsAtOnce) {
    for (std::int32_t handle : {0, 456, -1}) {
        FakePlatform fake;
        Module1 m;
        EXPECT_THROW(preview_start(m, fake, handle), ProgramEnded) << handle;
        const std::vector<std::string> expected = {"get_window_rect " + std::to_string(handle), "end_program"};
        EXPECT_EQ(fake.calls, expected) << handle;
    }
}

// A Form1 the system will not make has nowhere to show the picture: the
// reason is reported and the program ends, before Form1 is given a parent.
TEST(Preview, AFormOneThatCannotBeMadeEndsAtOnce) {
    FakePlatform fake;
    fake.windows[kHost] = {0, 0, 152, 112};
    fake.form1_load_failure = "Not enough memory resources are available to process this command.";
    Module1 m;
    EXPECT_THROW(preview_start(m, fake, kHost), ProgramEnded);
    const std::vector<std::string> expected = {"get_window_rect 4242", "screen_metrics", "form1_load",
                                               "end_program"};
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(fake.reports, std::vector<std::string>{"the preview window could not be made: Not enough memory "
                                                     "resources are available to process this command."});
}

}  // namespace
}  // namespace pomu::testing
