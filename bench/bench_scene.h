// A scene set up for the benchmarks: the built-in art, 15 bears, a patterned
// desktop, run until the bears are in view. Portable, as the tests' helpers.
#pragma once

#include <cstdint>
#include <memory>

#include "scene/scene.h"
#include "state/module1.h"
#include "tests/scene_test_support.h"

namespace pomu::bench {

// A platform whose present does nothing.
struct QuietPlatform : testing::FakePlatform {
    void framebuffer_present(const FrameSource&, std::span<const Rect>) override {}
};

struct Setup {
    Module1 m;
    QuietPlatform p;
};

// w x h display pixels; at display_scale k the scene's own area is k times
// smaller.
inline std::unique_ptr<Setup> make_scene(std::int16_t w, std::int16_t h, std::int16_t kage,
                                         std::int16_t display_scale = 1) {
    auto s = std::make_unique<Setup>();
    Module1& m = s->m;
    m.area.display_scale = display_scale;
    testing::set_area(m, w, h);
    m.options = Options{15, 0, 20, 1, kage, 50};
    // The built-in art, as the saver draws it.
    load_sheets(m.scene);
    s->p.desktop = testing::patterned(w, h);
    init_scene(m, s->p);
    // Let the bears come into view before measuring.
    for (int t = 0; t < 400; ++t) {
        spawn_bears(m, s->p);
        render_frame(m, s->p);
    }
    return s;
}

}  // namespace pomu::bench
