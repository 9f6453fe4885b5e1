// The benchmarks' scene.
#include "bench/support/bench_scene.h"

namespace pomu::bench {

Surface patterned_desktop(std::int32_t w, std::int32_t h) {
    Surface d(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            d.at(x, y) = (static_cast<Pixel>(x * 2654435761u + y * 40503u) >> 3) & kColourBits;
    return d;
}

std::unique_ptr<Setup> make_scene(std::int16_t w, std::int16_t h, std::int16_t kage, std::int16_t display_scale) {
    auto s = std::make_unique<Setup>();
    Module1& m = s->m;
    m.area.display_scale = display_scale;
    m.area.saver_active = kTrue;
    set_drawing_area(m, w, h);
    m.scene.scr_bkg.resize(w, h);
    m.scene.scr_work.resize(w, h);
    m.options = Options{15, 0, 20, 1, kage, 50};
    // The built-in art, as the saver draws it.
    load_sheets(m.scene);
    s->p.desktop = patterned_desktop(w, h);
    init_scene(m, s->p);
    // Let the bears come into view before measuring.
    for (int t = 0; t < 400; ++t) {
        spawn_bears(m, s->p);
        render_frame(m, s->p);
    }
    return s;
}

}  // namespace pomu::bench
