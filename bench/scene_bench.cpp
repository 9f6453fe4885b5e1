// One tick of the scene (spawn + frame) on the incremental path and on the
// whole-buffer reference, side by side, at three screen sizes, with 15 bears
// in kage_mode 0 and 3; and the floor: a plain memcpy of exactly the bytes
// the incremental path changed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/module1.h"
#include "scene/scene.h"
#include "tests/fake_platform.h"

namespace {

using namespace pomu;

// A platform whose present does nothing.
struct QuietPlatform : testing::FakePlatform {
    void form1_present(const Surface&, std::span<const Rect>) override {}
};

// Sheets with lopsided figures in every cell, obeying the sheets' pairing
// rule (white around the figure in both).
void bench_sheets(Scene& s) {
    s.pat0.resize(1020, 85);
    s.pat13.resize(1020, 85);
    s.pat0.fill(kWhite);
    s.pat13.fill(kWhite);
    for (int f = 0; f < 12; ++f)
        for (int row = 0; row < 85; ++row)
            for (int col = 0; col < 85; ++col) {
                const int dx = col - 30 - 2 * f, dy = row - 50 + f;
                if (dx * dx * 3 + dy * dy * 2 < 2600 + 90 * f) {
                    s.pat0.at(f * 85 + col, row) = kBlack;
                    s.pat13.at(f * 85 + col, row) = rgb(189, 165, 115) ^ static_cast<Pixel>(col * 3 + row);
                }
            }
}

struct Setup {
    Module1 m;
    QuietPlatform p;
};

std::unique_ptr<Setup> make_scene(std::int16_t w, std::int16_t h, std::int16_t kage) {
    auto s = std::make_unique<Setup>();
    Module1& m = s->m;
    m.area.saver_active = kTrue;
    m.area.scr_w = w;
    m.area.scr_h = h;
    m.area.zone_left = static_cast<std::int16_t>(w / 5);
    m.area.zone_right = static_cast<std::int16_t>(w * 4 / 5);
    m.area.fall_min_speed = 5;
    m.options = Options{15, 0, 20, 1, kage, 50};
    m.scene.scr_bkg.resize(w, h);
    m.scene.scr_work.resize(w, h);
    bench_sheets(m.scene);
    s->p.desktop.resize(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) s->p.desktop.at(x, y) = static_cast<Pixel>(x * 977 + y * 131) & kColourBits;
    init_scene(m, s->p);
    // Let the bears come into view before measuring.
    for (int t = 0; t < 400; ++t) {
        spawn_bears(m, s->p);
        render_frame(m, s->p);
    }
    return s;
}

void BM_tick_incremental(benchmark::State& state) {
    auto s = make_scene(static_cast<std::int16_t>(state.range(0)), static_cast<std::int16_t>(state.range(1)),
                        static_cast<std::int16_t>(state.range(2)));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        spawn_bears(s->m, s->p);
        render_frame(s->m, s->p);
        for (const Rect& r : s->m.scene.changed) bytes += static_cast<std::int64_t>(r.w) * r.h * 4;
        benchmark::ClobberMemory();
    }
    state.counters["changed_bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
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
// copied row by row with memcpy between two screen-size buffers.
void BM_floor_memcpy_changed(benchmark::State& state) {
    auto s = make_scene(static_cast<std::int16_t>(state.range(0)), static_cast<std::int16_t>(state.range(1)),
                        static_cast<std::int16_t>(state.range(2)));
    std::vector<std::vector<Rect>> ticks(256);
    for (auto& t : ticks) {
        spawn_bears(s->m, s->p);
        render_frame(s->m, s->p);
        t = s->m.scene.changed;
    }
    Surface& dst = s->m.scene.scr_work;
    const Surface& src = s->m.scene.scr_bkg;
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

void sizes(benchmark::internal::Benchmark* b) {
    for (int kage : {0, 3}) {
        b->Args({1920, 1080, kage});
        b->Args({3840, 2160, kage});
        b->Args({7680, 4320, kage});
    }
    b->ArgNames({"w", "h", "kage"});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_tick_incremental)->Apply(sizes);
BENCHMARK(BM_floor_memcpy_changed)->Apply(sizes);
BENCHMARK(BM_tick_reference)->Apply(sizes);

}  // namespace
