// One tick of the scene (spawn + frame, the host composing the changed
// parts into its staging area) on the incremental path and on the
// whole-buffer reference, side by side, at three screen sizes, with 15 bears
// of the built-in art in kage_mode 0 and 3; the incremental tick at display
// scale 2 beside scale 1 on a 3840 x 2160 display; and the floor at each of
// them: a plain memcpy of exactly the bytes the incremental path changed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/bench_scene.h"

namespace {

using namespace pomu;

using bench::make_scene;

void tick_incremental(benchmark::State& state, std::int16_t display_scale) {
    auto s = make_scene(static_cast<std::int16_t>(state.range(0)), static_cast<std::int16_t>(state.range(1)),
                        static_cast<std::int16_t>(state.range(2)), display_scale);
    std::int64_t bytes = 0, rects = 0;
    for (auto _ : state) {
        spawn_bears(s->m, s->p);
        render_frame(s->m, s->p);
        for (const Rect& r : s->m.scene.changes.changed()) bytes += static_cast<std::int64_t>(r.w) * r.h * 4;
        rects += static_cast<std::int64_t>(s->m.scene.changes.changed().size());
        benchmark::ClobberMemory();
    }
    state.counters["changed_bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
    // Each rectangle is one put for the display server.
    state.counters["changed_rects_per_tick"] = static_cast<double>(rects) / static_cast<double>(state.iterations());
}

void BM_tick_incremental(benchmark::State& state) { tick_incremental(state, 1); }

// The bears at the size they were drawn on a dense display: each scene pixel
// a 2 x 2 block, the desktop at the display's resolution.
void BM_tick_incremental_scaled(benchmark::State& state) {
    tick_incremental(state, static_cast<std::int16_t>(state.range(3)));
}

void BM_tick_reference(benchmark::State& state) {
    auto s = make_scene(static_cast<std::int16_t>(state.range(0)), static_cast<std::int16_t>(state.range(1)),
                        static_cast<std::int16_t>(state.range(2)));
    for (auto _ : state) {
        spawn_bears(s->m, s->p);
        render_frame_reference(s->m, s->p);
        benchmark::ClobberMemory();
    }
}

// The floor: the changed rectangles of 256 recorded incremental ticks,
// copied row by row with memcpy between two screen-size buffers: what it
// costs at the least to move the bytes a tick changes.
void floor_memcpy_changed(benchmark::State& state, std::int16_t display_scale) {
    const auto w = static_cast<std::int16_t>(state.range(0)), h = static_cast<std::int16_t>(state.range(1));
    auto s = make_scene(w, h, static_cast<std::int16_t>(state.range(2)), display_scale);
    std::vector<std::vector<Rect>> ticks(256);
    for (auto& t : ticks) {
        spawn_bears(s->m, s->p);
        render_frame(s->m, s->p);
        t = {s->m.scene.changes.changed().begin(), s->m.scene.changes.changed().end()};
    }
    Surface dst(w, h);
    const Surface src = bench::patterned_desktop(w, h);
    std::size_t k = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const Rect& r : ticks[k]) {
            for (std::int32_t y = r.y; y < r.y + r.h; ++y)
                std::memcpy(dst.row(y) + r.x, src.row(y) + r.x, static_cast<std::size_t>(r.w) * sizeof(Pixel));
            bytes += static_cast<std::int64_t>(r.w) * r.h * 4;
        }
        k = (k + 1) % ticks.size();
        benchmark::ClobberMemory();
    }
    state.counters["changed_bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_floor_memcpy_changed(benchmark::State& state) { floor_memcpy_changed(state, 1); }

// The floor of the scaled tick: the bytes it changes, each scene pixel a
// block of the display's.
void BM_floor_memcpy_changed_scaled(benchmark::State& state) {
    floor_memcpy_changed(state, static_cast<std::int16_t>(state.range(3)));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int kage : {0, 3}) {
        b->Args({1920, 1080, kage});
        b->Args({3840, 2160, kage});
        b->Args({7680, 4320, kage});
    }
    b->ArgNames({"w", "h", "kage"});
    b->Unit(benchmark::kMicrosecond);
}

void scales(benchmark::internal::Benchmark* b) {
    for (int kage : {0, 3})
        for (int scale : {1, 2}) b->Args({3840, 2160, kage, scale});
    b->ArgNames({"w", "h", "kage", "scale"});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_tick_incremental)->Apply(sizes);
BENCHMARK(BM_tick_incremental_scaled)->Apply(scales);
BENCHMARK(BM_floor_memcpy_changed)->Apply(sizes);
BENCHMARK(BM_floor_memcpy_changed_scaled)->Apply(scales);
BENCHMARK(BM_tick_reference)->Apply(sizes);

}  // namespace
