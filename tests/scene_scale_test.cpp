// Bears at the size they were drawn: the display scale k from the dpi, the
// drawing area in scene pixels, and the picture at k > 1, which is the
// picture of a scene k times smaller enlarged k times, each pixel a k x k
// block, over a background at the display's own resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "preview/preview_picture.h"
#include "saver/hack_mode.h"
#include "scene_test_support.h"
#include "state/display_scale.h"
#include "state/int16.h"

namespace pomu {
namespace {

using testing::FakePlatform;

// `small` enlarged k times into a w x h picture; what lies beyond the
// enlarged picture is `beyond`.
Surface enlarged(const Surface& small, std::int32_t k, std::int32_t w, std::int32_t h, Pixel beyond) {
    Surface out(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            out.at(x, y) = x / k < small.width() && y / k < small.height() ? small.at(x / k, y / k) : beyond;
    return out;
}

// The top-left w x h pixels of a picture.
Surface top_left(const Surface& s, std::int32_t w, std::int32_t h) {
    Surface out(w, h);
    blit(out, 0, 0, w, h, s, 0, 0, RasterOp::srccopy);
    return out;
}

TEST(SceneScale, ScaleFromDpi) {
    struct Case {
        const char* name;
        double dpi;
        std::int16_t k;
    };
    const Case cases[] = {
        {"100 %", 96, 1},
        {"125 %", 120, 1},
        {"just under 150 %", 143.9, 1},
        {"150 %: the tie goes up", 144, 2},
        {"175 %", 168, 2},
        {"200 %", 192, 2},
        {"just under 250 %", 239.9, 2},
        {"250 %: the tie goes up", 240, 3},
        {"300 %", 288, 3},
        {"50 %: at least 1", 48, 1},
        {"25 %: at least 1", 24, 1},
        {"0: at least 1", 0, 1},
        {"negative", -192, 1},
        {"no number", std::numeric_limits<double>::quiet_NaN(), 1},
        {"beyond the largest", 1e9, kMaxDisplayScale},
        {"infinite", std::numeric_limits<double>::infinity(), kMaxDisplayScale},
    };
    for (const Case& c : cases) EXPECT_EQ(display_scale_for_dpi(c.dpi), c.k) << c.name;
}

TEST(SceneScale, DrawingAreaInScenePixels) {
    struct Case {
        const char* name;
        std::int16_t display_scale;
        std::int32_t w, h;
        std::int16_t scr_w, scr_h;
        std::int32_t display_w, display_h;
    };
    const Case cases[] = {
        {"scale 1: the pixels as given", 1, 1023, 767, 1023, 767, 1023, 767},
        {"scale 2", 2, 3840, 2160, 1920, 1080, 3840, 2160},
        {"scale 2, odd sizes round down", 2, 1921, 1081, 960, 540, 1921, 1081},
        {"scale 3 with two pixels left over", 3, 3842, 2162, 1280, 720, 3842, 2162},
        {"scale 0 counts as 1", 0, 800, 600, 800, 600, 800, 600},
        {"a negative scale counts as 1", -4, 800, 600, 800, 600, 800, 600},
        {"above the largest counts as the largest", 40, 1600, 1600, 100, 100, 1600, 1600},
        {"a display smaller than one scene pixel", 4, 3, 2, 0, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module1 m;
        m.area.display_scale = c.display_scale;
        set_drawing_area(m, c.w, c.h);
        EXPECT_EQ(m.area.scr_w, c.scr_w);
        EXPECT_EQ(m.area.scr_h, c.scr_h);
        EXPECT_EQ(m.area.display_w, c.display_w);
        EXPECT_EQ(m.area.display_h, c.display_h);
        EXPECT_EQ(m.area.zone_left, round_to_int16(c.scr_w / 5.0)) << "the zone is in scene pixels";
    }
}

// The scaled scene beside the same scene at scale 1 (same seed, same clock):
// after every tick the big picture is the small one enlarged, and so is the
// background with its shadows. The background is one colour, so that the
// desktop's own resolution makes no difference. (The pixels the division of
// the display left over lie beyond the small picture and show the
// background alone: SceneScale.LeftOverPixelsShowOnlyTheBackground.)
TEST(SceneScale, PictureIsTheSmallSceneEnlarged) {
    struct Case {
        const char* name;
        std::int16_t k;
        std::int16_t kage_mode;
        std::int32_t left_over;  // display pixels beyond k times the scene, each way
    };
    const Case cases[] = {
        {"scale 2 over black", 2, 0, 0},
        {"scale 2, shadows on every step", 2, 3, 0},
        {"scale 3, random shadows, two pixels left over", 3, 2, 2},
    };
    constexpr std::int16_t kW = 240, kH = 150;
    const Pixel desktop_colour = rgb(40, 90, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixel background = c.kage_mode == 0 ? kBlack : desktop_colour;
        Module1 small, big;
        FakePlatform small_p, big_p;
        big.area.display_scale = c.k;
        testing::set_area(small, kW, kH);
        testing::set_area(big, kW * c.k + c.left_over, kH * c.k + c.left_over);
        ASSERT_EQ(big.area.scr_w, kW);
        ASSERT_EQ(big.area.display_w, kW * c.k + c.left_over);
        for (Module1* m : {&small, &big}) {
            testing::blob_sheets(m->scene);
            m->options = {.bear_count = 8, .tick_interval = 20, .falls_enabled = 1, .kage_mode = c.kage_mode,
                          .fall_rarity = 2};
            m->rng = Rng(7);
        }
        for (FakePlatform* p : {&small_p, &big_p}) {
            p->clock_advances = true;
            p->desktop.resize(kW * c.k + c.left_over, kH * c.k + c.left_over);
            p->desktop.fill(desktop_colour);
        }
        init_scene(small, small_p);
        init_scene(big, big_p);
        const std::int32_t w = kW * c.k, h = kH * c.k;
        for (int t = 0; t < 200; ++t) {
            spawn_bears(small, small_p);
            render_frame(small, small_p);
            spawn_bears(big, big_p);
            render_frame(big, big_p);
            ASSERT_EQ(big.bears, small.bears) << "tick " << t;
            const Surface big_picture = testing::picture_of(big);
            const Surface want = enlarged(testing::picture_of(small), c.k, w, h, background);
            const Surface got = top_left(big_picture, w, h);
            const std::string diff = testing::first_difference(got, want);
            if (!diff.empty()) {
                FAIL() << "tick " << t << ": the picture differs at " << diff << "; pictures in "
                       << testing::dump_ppm(got, "scene_scaled") << " and " << testing::dump_ppm(want, "scene_enlarged");
            }
            ASSERT_EQ(testing::first_difference(testing::background_of(big, w, h),
                                                enlarged(testing::background_of(small, kW, kH), c.k, w, h, background)),
                      "")
                << "tick " << t << ": the shadows are not the small ones enlarged";
            ASSERT_EQ(testing::first_difference(big_p.presented, big_picture), "")
                << "tick " << t << ": the presented rectangles miss a change";
        }
    }
}

// The desktop under the bears keeps the display's resolution: every pixel
// of the patterned desktop shows where no bear is, the column and the row
// that the division of an odd display left over included.
TEST(SceneScale, DesktopKeepsItsResolution) {
    Module1 m;
    FakePlatform p;
    m.area.display_scale = 2;
    testing::set_area(m, 401, 301);
    ASSERT_EQ(m.area.scr_w, 200);
    testing::blob_sheets(m.scene);
    m.options = {.bear_count = 1, .tick_interval = 20, .kage_mode = 1, .fall_rarity = 50};
    p.desktop = testing::patterned(401, 301);
    init_scene(m, p);
    m.bears[0] = BearState{.x = 50, .y = 20, .dir = 1, .step = 1, .speed = 5};
    render_frame(m, p);
    const Surface picture = testing::picture_of(m);
    // The bear stands on scene columns 55 to 139, display columns 110 to 279,
    // and rows 40 to 209.
    for (std::int32_t x : {0, 1, 2, 3, 109, 280, 399, 400})
        for (std::int32_t y : {0, 1, 39, 40, 41, 299, 300})
            if (x < 110 || x > 279 || y < 40 || y > 209) {
                EXPECT_EQ(picture.at(x, y), p.desktop.at(x, y)) << x << "," << y;
            }
    EXPECT_EQ(p.presented, picture);
}

// The preview follows the same rule in its host window.
TEST(SceneScale, PreviewAtScale2IsThePreviewEnlarged) {
    for (std::int16_t kage : {0, 2, 3}) {
        SCOPED_TRACE(kage);
        const Pixel desktop_colour = rgb(10, 160, 60);
        Scene small, big;
        testing::blob_sheets(small);
        testing::blob_sheets(big);
        FakePlatform p;
        p.desktop.resize(800, 400);
        p.desktop.fill(desktop_colour);
        compose_preview(small, kage, 150, 110, p);
        compose_preview(big, kage, 301, 220, p, 2);
        const Surface want = enlarged(small.scr_bkg, 2, 301, 220, kage == 0 ? kBlack : desktop_colour);
        EXPECT_EQ(testing::first_difference(big.scr_bkg, want), "");
    }
    // Mode 3 shows the desktop from its column 170, times the scale.
    FakePlatform p;
    p.desktop = testing::patterned(800, 400);
    Scene big;
    testing::blank_sheets(big);
    compose_preview(big, 3, 300, 220, p, 2);
    ASSERT_EQ(p.calls_starting("capture_desktop"), (std::vector<std::string>{"capture_desktop 340,0"}));
    EXPECT_EQ(big.scr_bkg.at(1, 0), p.desktop.at(341, 0)) << "at its own resolution";
}

// At display scale k a display whose size is not a multiple of k keeps the
// fewer than k columns and rows left over at its right and bottom; they
// show the background alone, never part of a bear's block or of a shadow,
// wherever a bear stands: in the saver's tick, in the run of a host (the
// recorder, a window on a display), and in the preview.
TEST(SceneScale, LeftOverPixelsShowOnlyTheBackground) {
    enum class Run { saver_tick, hack, preview };
    struct Case {
        const char* name;
        Run run;
        std::int16_t k;
        std::int32_t w, h;  // display pixels
        std::int16_t kage_mode;
    };
    const Case cases[] = {
        {"saver, scale 2, one column and one row over black", Run::saver_tick, 2, 1601, 1201, 0},
        {"saver, scale 3, two columns and two rows over shadows", Run::saver_tick, 3, 602, 452, 3},
        {"a host's run, scale 2, over the desktop", Run::hack, 2, 401, 301, 1},
        {"a host's run, scale 3, two left over, over shadows", Run::hack, 3, 362, 245, 3},
        {"preview, scale 2", Run::preview, 2, 121, 101, 0},
        {"preview, scale 3, shadows", Run::preview, 3, 182, 152, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect blocks{0, 0, c.w / c.k * c.k, c.h / c.k * c.k};
        ASSERT_TRUE(blocks.w < c.w && blocks.h < c.h) << "the case leaves pixels over";
        FakePlatform p;
        p.clock_advances = true;
        p.desktop = testing::patterned(c.w + 600, c.h + 50, 3);
        // What the background shows at (x, y) of the picture.
        auto background = [&](std::int32_t x, std::int32_t y) {
            if (c.kage_mode == 0) return kBlack;
            return c.run == Run::preview && c.kage_mode == 3 ? p.desktop.at(x + 170 * c.k, y) : p.desktop.at(x, y);
        };
        auto check_strip = [&](const Surface& picture, int t) {
            ASSERT_EQ(picture.width(), c.w);
            ASSERT_EQ(picture.height(), c.h);
            for (std::int32_t y = 0; y < c.h; ++y)
                for (std::int32_t x = 0; x < c.w; ++x)
                    if (x >= blocks.w || y >= blocks.h) {
                        ASSERT_EQ(picture.at(x, y), background(x, y)) << "tick " << t << " at " << x << "," << y;
                    }
        };
        if (c.run == Run::preview) {
            Scene scene;
            testing::solid_sheets(scene);
            compose_preview(scene, c.kage_mode, c.w, c.h, p, c.k);
            check_strip(scene.scr_bkg, 0);
            continue;
        }
        Module1 m;
        m.area.display_scale = c.k;
        m.options = {.bear_count = 2, .tick_interval = 20, .kage_mode = c.kage_mode, .fall_rarity = 50};
        testing::solid_sheets(m.scene);
        if (c.run == Run::hack) {
            hack_start(m, p, c.w, c.h);
        } else {
            testing::set_area(m, static_cast<std::int16_t>(c.w), static_cast<std::int16_t>(c.h));
            init_scene(m, p);
        }
        // One bear walking out at the right, one walking left low in the
        // picture, both a whole cell of figure.
        const std::int16_t scr_w = m.area.scr_w, scr_h = m.area.scr_h;
        m.bears[0] = BearState{.x = static_cast<std::int16_t>(scr_w - 60), .y = 5, .dir = 1, .step = 1, .speed = 5};
        m.bears[1] = BearState{.x = static_cast<std::int16_t>(scr_w / 2), .y = static_cast<std::int16_t>(scr_h - 40),
                               .dir = 2, .step = 1, .speed = 5};
        for (int t = 0; t < 14; ++t) {
            if (c.run == Run::hack)
                hack_tick(m, p);
            else
                render_frame(m, p);
            // What the host shows, and what it would compose afresh (an
            // exposed window).
            check_strip(p.presented, t);
            check_strip(testing::picture_of(m), t);
            if (::testing::Test::HasFatalFailure()) break;
            if (c.kage_mode == 3) {
                const Surface bkg = testing::background_of(m, c.w, c.h);
                check_strip(bkg, t);
            }
        }
    }
}

}  // namespace
}  // namespace pomu
