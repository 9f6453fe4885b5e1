// Bears at the size they were drawn: the display scale k from the dpi, the
// drawing area in scene pixels, and the picture at k > 1, which is the
// picture of a scene k times smaller enlarged k times, each pixel a k x k
// block, over a background at the display's own resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "preview/preview_picture.h"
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
// the display left over lie beyond the small picture: a bear leaving at the
// right may show there, as on a display of that size.)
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
        ASSERT_EQ(big.scene.scr_work.width(), kW * c.k + c.left_over);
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
            const Surface want = enlarged(small.scene.scr_work, c.k, w, h, background);
            const Surface got = top_left(big.scene.scr_work, w, h);
            const std::string diff = testing::first_difference(got, want);
            if (!diff.empty()) {
                FAIL() << "tick " << t << ": scr_work differs at " << diff << "; pictures in "
                       << testing::dump_ppm(got, "scene_scaled") << " and " << testing::dump_ppm(want, "scene_enlarged");
            }
            ASSERT_EQ(testing::first_difference(top_left(big.scene.scr_bkg, w, h),
                                                enlarged(small.scene.scr_bkg, c.k, w, h, background)),
                      "")
                << "tick " << t << ": the shadows are not the small ones enlarged";
            ASSERT_EQ(testing::first_difference(big_p.presented, big.scene.scr_work), "")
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
    // The bear stands on scene columns 55 to 139, display columns 110 to 279,
    // and rows 40 to 209.
    for (std::int32_t x : {0, 1, 2, 3, 109, 280, 399, 400})
        for (std::int32_t y : {0, 1, 39, 40, 41, 299, 300})
            if (x < 110 || x > 279 || y < 40 || y > 209) {
                EXPECT_EQ(m.scene.scr_work.at(x, y), p.desktop.at(x, y)) << x << "," << y;
            }
    EXPECT_EQ(p.presented, m.scene.scr_work);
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

}  // namespace
}  // namespace pomu
