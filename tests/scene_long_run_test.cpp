// A long run over random options and screen sizes, reproducible from a seed:
// every field of every bear in play stays in its range on every tick, and at
// intervals the incremental tick is checked against the reference tick from
// the same state. POMU_LONG_RUN_TICKS and POMU_LONG_RUN_SEED override the
// length and the seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "scene_test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POMU_LONG_RUN_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// A compiler that passes both tests defines the macro twice, which is allowed because the
// replacement is the same.
#define POMU_LONG_RUN_SANITIZED 1
#endif

namespace pomu {
namespace {

// Presenting does nothing here, so the long run never copies pixels to a host picture. The test
// reads the picture from the module with picture_of instead.
struct QuietPlatform : testing::FakePlatform {
    void framebuffer_present(const FrameSource&, std::span<const Rect>) override {}
};

// Returns the fallback when the variable is unset, empty or not wholly a decimal number: "1e6"
// stops at the e and gives the fallback, not 1.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    return (end && *end == '\0') ? v : fallback;
}

// What must hold for a slot in use after any tick.
std::string check_fields(const Module1& m, std::size_t i) {
    // An empty result means the slot is in order. Step is tested first, because a slot at step 0
    // is idle and its other fields are not checked.
    const BearState& b = m.bears[i];
    const int w = m.area.scr_w, h = m.area.scr_h;
    auto fail = [&](const char* what) {
        return std::string(what) + " (slot " + std::to_string(i) + ": x " + std::to_string(b.x) + " y " +
               std::to_string(b.y) + " dir " + std::to_string(b.dir) + " step " + std::to_string(b.step) +
               " fall " + std::to_string(b.fall) + " speed " + std::to_string(b.speed) + " pause " +
               std::to_string(b.pause) + ")";
    };
    if (b.step < 0 || b.step > 8) return fail("step outside 0..8");
    if (b.step == 0) return "";
    if (b.fall < 0 || b.fall > 40) return fail("fall outside 0..40");
    if (b.pause < 0 || b.pause > 22) return fail("pause outside 0..22");
    // The range test lets 5 to 13 through and the last part takes out 12, which leaves 5 to 11 and
    // 13.
    if (b.speed < 5 || b.speed > 13 || b.speed == 12) return fail("speed not 5..11, 8 or 13");
    if (b.dir != 1 && b.dir != 2) return fail("dir not 1 or 2");
    // The upper bound is inclusive because of rounding. With h 902 and four bears a lane is 225.5
    // high, so the lowest start is 676.5 + 225 - 30 = 871.5, which rounds to 872, exactly h - 30.
    if (b.y < -30 || b.y > h - 30) return fail("y outside its lanes");
    // A spawned bear starts up to 85 + w / 3 outside the screen, and the other terms allow for
    // more. At w 1024 the start is at most 426 out and the limit is 530.
    const int reach = 85 + w / 3 + 1 + 13 + 90;
    if (b.x < -reach || b.x > w + reach) return fail("x beyond the lead-in");
    if (b.fall > 0 && b.pause < 1) return fail("falling after a completed pause");
    // Spawning sets pause to 1, so 1 does not count as pausing; only from 2 up must the step be 2
    // or 6.
    if (b.pause >= 2 && b.step != 2 && b.step != 6) return fail("pausing off step 2 or 6");
    return "";
}

TEST(SceneLongRun, FieldsStayInRangeAndIncrementalEqualsReference) {
#if defined(POMU_LONG_RUN_SANITIZED)
    // This default is below the 100'000 ticks needed for the fall and pause totals at the end, so
    // a sanitized run of default length skips those two expectations.
    const std::uint64_t default_ticks = 30'000;
#else
    const std::uint64_t default_ticks = 1'000'000;
#endif
    const std::uint64_t total = env_number("POMU_LONG_RUN_TICKS", default_ticks);
    const std::uint64_t seed = env_number("POMU_LONG_RUN_SEED", 20261220);
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " (POMU_LONG_RUN_SEED), ticks " << total);
    std::mt19937_64 gen(seed);
    // Both ends are included, and hi must not be below lo. Taking the remainder of the raw
    // generator keeps a seed's values the same across standard libraries, which the standard
    // distributions do not promise. Adding or moving a draw changes everything drawn after it for
    // the same seed.
    auto pick = [&](int lo, int hi) { return static_cast<std::int16_t>(lo + static_cast<int>(gen() % (hi - lo + 1))); };

    std::uint64_t done = 0;
    int segment = 0;
    int checks = 0;
    std::int64_t falls_seen = 0, pauses_seen = 0;
    // Each segment starts from a fresh module and platform with newly drawn settings, so one run
    // covers many combinations.
    while (done < total) {
        ++segment;
        Module1 m;
        QuietPlatform p;
        p.clock = gen();
        p.clock_advances = gen() % 2 == 0;
        const std::int16_t w = pick(60, 1600), h = pick(60, 1000);
        testing::set_area(m, w, h);
        m.area.fall_min_speed = std::array<std::int16_t, 3>{5, 8, 10}[gen() % 3];
        testing::blob_sheets(m.scene);
        m.options.bear_count = pick(1, 16);
        m.options.falls_enabled = gen() % 10 < 7 ? 1 : 0;
        // One segment in ten takes a mode from 4 to 9, the others one from 0 to 3.
        m.options.kage_mode = gen() % 10 == 0 ? pick(4, 9) : pick(0, 3);
        m.options.fall_rarity = gen() % 2 ? pick(0, 6) : pick(2, 100);
        m.rng = Rng(gen());
        p.desktop = testing::patterned(w, h, static_cast<std::uint32_t>(segment));
        init_scene(m, p);
        // Between 2'000 and 49'999 ticks, cut to what is left, so that the lengths add up to
        // total.
        const std::uint64_t length = std::min<std::uint64_t>(total - done, 2'000 + gen() % 48'000);
        SCOPED_TRACE(::testing::Message() << "segment " << segment << ": " << w << "x" << h << " bears "
                                          << m.options.bear_count << " falls " << m.options.falls_enabled
                                          << " rarity " << m.options.fall_rarity << " kage "
                                          << m.options.kage_mode);
        for (std::uint64_t t = 0; t < length; ++t) {
            // The first comparison comes at tick 17 and the next at 5016, so a segment of uncut
            // length has at least one.
            if (t % 4999 == 17) {
                // From this very state, a few ticks on both paths side by side.
                Module1 ref = m;
                QuietPlatform ref_p;
                // Copying the module does not copy the platform, so the clock settings are carried
                // over by hand; otherwise the two paths would read different times.
                ref_p.clock = p.clock;
                ref_p.clock_advances = p.clock_advances;
                // The inner loop advances t as well, since these are real ticks of m. Entered at
                // 17, it leaves t at 20, and the ordinary tick below then runs as number 20.
                for (int k = 0; k < 3; ++k, ++t) {
                    spawn_bears(m, p);
                    render_frame(m, p);
                    spawn_bears(ref, ref_p);
                    render_frame_reference(ref, ref_p);
                    const Surface picture = testing::picture_of(m);
                    const Surface& want = ref.scene.reference_work;
                    const std::string diff = testing::first_difference(picture, want);
                    if (!diff.empty()) {
                        FAIL() << "tick " << t << ": the picture differs at " << diff << "; pictures in "
                               << testing::dump_ppm(picture, "scene_long_run_inc") << " and "
                               << testing::dump_ppm(want, "scene_long_run_ref");
                    }
                    // Compared apart from the picture, because a wrong background pixel under a
                    // bear would not show there until the bear had moved on.
                    ASSERT_EQ(testing::first_difference(testing::background_of(m, want.width(), want.height()),
                                                        testing::background_of(ref, want.width(), want.height())),
                              "")
                        << "tick " << t;
                    ASSERT_EQ(m.bears, ref.bears) << "tick " << t;
                }
                ++checks;
            }
            spawn_bears(m, p);
            render_frame(m, p);
            for (std::size_t i = 0; i < static_cast<std::size_t>(slots_in_use(m.options.bear_count)); ++i) {
                const std::string bad = check_fields(m, i);
                if (!bad.empty()) FAIL() << "tick " << t << ": " << bad;
                // Each comparison adds 0 or 1 per slot and tick. Idle slots are left out, as their
                // leftover fields say nothing about play.
                falls_seen += m.bears[i].step != 0 && m.bears[i].fall == 2;
                pauses_seen += m.bears[i].step != 0 && m.bears[i].fall == 0 && m.bears[i].pause == 3;
            }
        }
        done += length;
    }
    // Without this, a run too short to reach tick 17 would pass without having compared anything.
    EXPECT_GT(checks, 0);
    // Shorter runs may miss a fall or pause by chance, for instance when their few segments have
    // falls switched off. From 100'000 ticks on there are at least three segments.
    if (total >= 100'000) {
        EXPECT_GT(falls_seen, 0) << "the run never saw a fall";
        EXPECT_GT(pauses_seen, 0) << "the run never saw a pause";
    }
}

}  // namespace
}  // namespace pomu
