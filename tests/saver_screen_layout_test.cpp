// The monitors as one drawing area: the rectangle that holds them, where
// each monitor's part lies in a picture across them at a scale (edges that
// meet without a gap or an overlap), and the picture's scale.
#include <gtest/gtest.h>

#include <vector>

#include "saver/screen_layout.h"

namespace pomu {
namespace {

TEST(ScreenLayout, TheRectangleThatHoldsEveryMonitor) {
    struct Case {
        const char* name;
        std::vector<Rect32> monitors;
        bool any;
        Rect32 all;
    };
    const Case cases[] = {
        {"none", {}, false, {}},
        {"one", {{0, 0, 1920, 1080}}, true, {0, 0, 1920, 1080}},
        {"side by side", {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}, true, {0, 0, 3840, 1080}},
        {"one left of and above the first", {{0, 0, 1920, 1080}, {-1280, -200, 0, 824}}, true,
         {-1280, -200, 1920, 1080}},
        {"an empty one counts for nothing", {{0, 0, 800, 600}, {5000, 5000, 5000, 6000}}, true, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto all = bounding_rect(c.monitors);
        ASSERT_EQ(all.has_value(), c.any);
        if (c.any) {
            EXPECT_EQ(*all, c.all);
        }
    }
    // Where the system names no monitor the screen's own size stands.
    const ScreenMetrics screen{1024.0 * 15, 768.0 * 15, 15, 15};
    EXPECT_EQ(virtual_screen({}, screen), (Rect32{0, 0, 1024, 768}));
}

TEST(ScreenLayout, MonitorPartsMeetWithoutAGap) {
    struct Case {
        const char* name;
        Rect32 all;
        Rect32 monitor;
        double scale;
        Rect part;
    };
    const Case cases[] = {
        {"scale 1", {0, 0, 3840, 1080}, {1920, 0, 3840, 1080}, 1.0, {1920, 0, 1920, 1080}},
        {"scale 2: the physical pixels", {0, 0, 960, 540}, {0, 0, 960, 540}, 2.0, {0, 0, 1920, 1080}},
        {"from a corner left of 0", {-1280, 0, 1920, 1024}, {0, 0, 1920, 1024}, 1.0, {1280, 0, 1920, 1024}},
        // 1.25 x 1365 = 1706.25 and 1.25 x 2731 = 3413.75: each edge rounds
        // on its own, so the two parts share the edge at 1706.
        {"a fractional scale, left", {0, 0, 2731, 768}, {0, 0, 1365, 768}, 1.25, {0, 0, 1706, 960}},
        {"a fractional scale, right", {0, 0, 2731, 768}, {1365, 0, 2731, 768}, 1.25, {1706, 0, 1708, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitor_part(c.all, c.monitor, c.scale), c.part);
    }
}

TEST(ScreenLayout, ThePicturesScaleIsTheLargestMonitors) {
    EXPECT_EQ(picture_scale(std::vector<double>{}), 1.0);
    EXPECT_EQ(picture_scale(std::vector<double>{1.0}), 1.0);
    EXPECT_EQ(picture_scale(std::vector<double>{1.0, 2.0, 1.5}), 2.0);
    EXPECT_EQ(picture_scale(std::vector<double>{1.25}), 1.25);
    EXPECT_EQ(picture_scale(std::vector<double>{0.0, -1.0}), 1.0);
}

}  // namespace
}  // namespace pomu
