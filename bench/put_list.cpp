// The rectangles the X presenter puts, tick by tick, for the saver's scene
// on a screen of W x H pixels at display scale K (15 bears over black, a
// frame every tick, once the bears are in view): a line "x y w h" for each
// put and a line "-" after each tick, on standard output. What the
// stand-in of bench/put_cost.cpp replays to measure what those puts alone
// cost. Not a test.
//   pomu_put_list W H K TICKS
#include <cstdio>
#include <cstdlib>

#include "bench/support/bench_scene.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: pomu_put_list W H K TICKS\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), k = std::atoi(argv[3]), ticks = std::atoi(argv[4]);
    if (w < 1 || w > 16384 || h < 1 || h > 16384 || k < 1 || k > 8 || ticks < 1) return 2;
    auto s = pomu::bench::make_scene(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 0,
                                     static_cast<std::int16_t>(k));
    for (int t = 0; t < ticks; ++t) {
        pomu::spawn_bears(s->m, s->p);
        pomu::render_frame(s->m, s->p);
        // A part taller than a staging area holds is put in bands; at scales
        // 1 and 2 a bear's box is never that tall, so the changed rectangles
        // are the puts.
        for (const pomu::Rect& r : s->m.scene.changes.changed()) std::printf("%d %d %d %d\n", r.x, r.y, r.w, r.h);
        std::puts("-");
    }
    return 0;
}
