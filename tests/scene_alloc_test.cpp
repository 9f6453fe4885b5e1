// Nothing is allocated per tick: the global allocation functions of this test
// binary count while a test asks them to (they allocate as usual otherwise).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "scene_test_support.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* counted_alloc(std::size_t n) {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace pomu {
namespace {

// A platform whose present keeps nothing (the recording fake logs each call).
struct QuietPlatform : testing::FakePlatform {
    void framebuffer_present(const FrameSource&, std::span<const Rect>) override {}
};

TEST(SceneAllocation, TicksAllocateNothing) {
    for (std::int16_t kage : {0, 2, 3}) {
        SCOPED_TRACE(kage);
        Module1 m;
        QuietPlatform p;
        p.clock_advances = true;
        testing::set_area(m, 800, 600);
        testing::blob_sheets(m.scene);
        m.options = Options{15, 0, 20, 1, kage, 2};
        init_scene(m, p);
        g_allocations = 0;
        g_counting = true;
#if defined(__SANITIZE_ADDRESS__)
        const int ticks = 500;  // Debug with the address sanitizer: fewer, still far past every reserve
#else
        const int ticks = 3000;
#endif
        for (int t = 0; t < ticks; ++t) {
            spawn_bears(m, p);
            render_frame(m, p);
        }
        g_counting = false;
        EXPECT_EQ(g_allocations.load(), 0);
    }
}

TEST(SceneAllocation, TheCounterSeesAllocations) {
    g_allocations = 0;
    g_counting = true;
    auto* v = new std::vector<int>(100);
    g_counting = false;
    delete v;
    EXPECT_GE(g_allocations.load(), 2);
}

}  // namespace
}  // namespace pomu
