// One tick of the scene as the running saver meets it: between two ticks the
// program sleeps for a frame and other work (the X server reading the
// picture, other programs) pushes the buffers, the sheets and their page
// translations out of the caches. Here an unrelated buffer is written through
// between ticks, outside the timed part, so each tick starts on cold memory;
// the same tick without the sweep runs beside it, so the gap between the two
// is the cost of cold memory. On a 3840 x 2160 display at scale 1 and 2 as
// well.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/support/bench_scene.h"

namespace {

using namespace pomu;

// Writes one word in every cache line of the buffer, so that every line of
// the caches holds a dirty line of it afterwards.
void sweep(std::vector<std::uint64_t>& buffer) {
    for (std::size_t i = 0; i < buffer.size(); i += 8) buffer[i] += 1;
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
}

void BM_tick_cold(benchmark::State& state) {
    auto s = bench::make_scene(static_cast<std::int16_t>(state.range(0)), static_cast<std::int16_t>(state.range(1)),
                               static_cast<std::int16_t>(state.range(2)), static_cast<std::int16_t>(state.range(4)));
    std::vector<std::uint64_t> buffer(static_cast<std::size_t>(state.range(3)) << 20 >> 3, 1);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        if (!buffer.empty()) sweep(buffer);
        const auto t0 = Clock::now();
        spawn_bears(s->m, s->p);
        render_frame(s->m, s->p);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

void cases(benchmark::internal::Benchmark* b) {
    for (int kage : {0, 3})
        for (int sweep_mb : {0, 64}) b->Args({1920, 1080, kage, sweep_mb, 1});
    for (int scale : {1, 2})
        for (int kage : {0, 3})
            for (int sweep_mb : {0, 64}) b->Args({3840, 2160, kage, sweep_mb, scale});
    b->ArgNames({"w", "h", "kage", "sweep_mb", "scale"});
    b->Unit(benchmark::kMicrosecond);
    b->UseManualTime();
    b->MinTime(0.2);
}

BENCHMARK(BM_tick_cold)->Apply(cases);

}  // namespace
