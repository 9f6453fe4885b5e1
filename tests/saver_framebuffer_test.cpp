// Form1's framebuffer against the recording fake, whose framebuffer takes
// from each present only the parts it names, as a host does: the saver and
// the preview tell the host the picture's size before they present, each
// tick hands over only what changed, and what the window shows after each
// present is exactly the picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/module1.h"
#include "fake_platform.h"
#include "preview/preview.h"
#include "saver/saver.h"
#include "scene_test_support.h"

namespace pomu::testing {
namespace {

constexpr std::int32_t kHost = 77;

TEST(Framebuffer, ThePictureIsDrawnInTheLentPixels) {
    struct Row {
        const char* name;
        std::function<void(Module1&, FakePlatform&)> start;
        std::function<Surface(const Module1&)> picture;  // what Form1 shows
        std::int32_t ticks;
        std::int32_t width, height;
    };
    const Row rows[] = {
        {"full-screen saver, desktop background",
         [](Module1& m, FakePlatform& f) {
             m.options.kage_mode = 1;
             m.area.saver_active = kTrue;
             saver_setup(m, f);
         },
         [](const Module1& m) { return picture_of(m); }, 40, 1024, 768},
        {"full-screen saver, shadows on every step",
         [](Module1& m, FakePlatform& f) {
             m.options.kage_mode = 3;
             m.area.saver_active = kTrue;
             saver_setup(m, f);
         },
         [](const Module1& m) { return picture_of(m); }, 40, 1024, 768},
        {"preview",
         [](Module1& m, FakePlatform& f) {
             m.options.kage_mode = 2;
             f.windows[kHost] = {0, 0, 152, 112};
             preview_start(m, f, kHost);
         },
         [](const Module1& m) { return m.scene.scr_bkg; }, 0, 152, 112},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FakePlatform fake;
        fake.clock_advances = true;
        fake.desktop.resize(1024, 768);
        for (std::int32_t y = 0; y < 768; ++y)
            for (std::int32_t x = 0; x < 1024; ++x) fake.desktop.at(x, y) = rgb(x & 0xFF, y & 0xFF, 90);
        fake.cursor = {275, 275};
        auto m = std::make_unique<Module1>();
        m->options.bear_count = 15;
        m->options.mouse_mode = 1;  // no wake: the ticks go on
        m->options.tick_interval = 20;
        m->options.fall_rarity = 2;
        m->options.falls_enabled = 1;
        r.start(*m, fake);
        Surface picture = r.picture(*m);
        ASSERT_EQ(fake.calls_starting("framebuffer_resize"),
                  std::vector<std::string>{"framebuffer_resize " + std::to_string(r.width) + "," +
                                           std::to_string(r.height)});
        EXPECT_EQ(picture.width(), r.width);
        EXPECT_EQ(picture.height(), r.height);
        EXPECT_EQ(fake.presented, picture) << "the first present shows the whole picture";
        const std::int64_t whole = std::int64_t{r.width} * r.height;
        for (std::int32_t t = 0; t < r.ticks; ++t) {
            const std::int64_t before = fake.composed_pixels;
            Timer1_Timer(*m, fake);
            picture = r.picture(*m);
            ASSERT_EQ(fake.presented, picture) << "tick " << t << ": the window shows the picture";
            EXPECT_LT(fake.composed_pixels - before, whole / 2) << "tick " << t << ": only what changed is handed over";
        }
    }
}

}  // namespace
}  // namespace pomu::testing
