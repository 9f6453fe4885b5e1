// The program-wide generator: draws in [0, 1), the same sequence from the
// same seed, and re-seeds that mix the clock in rather than restart.
#include <gtest/gtest.h>

#include <set>

#include "state/random.h"

namespace pomu {
namespace {

TEST(SceneRng, DrawsLieInTheUnitIntervalAndSpreadOverIt) {
    Rng rng(12345);
    int buckets[10] = {};
    for (int i = 0; i < 100000; ++i) {
        const double r = rng.draw();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        ++buckets[static_cast<int>(r * 10)];
    }
    for (int b : buckets) EXPECT_NEAR(b, 10000, 500);
}

TEST(SceneRng, SameSeedAndClockGiveTheSameSequence) {
    Rng a(99), b(99);
    for (int i = 0; i < 100; ++i) {
        if (i % 3 == 0) {
            a.reseed(static_cast<std::uint64_t>(i));
            b.reseed(static_cast<std::uint64_t>(i));
        }
        ASSERT_EQ(a.draw(), b.draw()) << i;
    }
}

// A clock that stands still (a fast machine, a coarse clock) must not make
// the draws after each re-seed repeat.
TEST(SceneRng, ReseedsWithTheSameReadingNeverRepeatADraw) {
    for (std::uint64_t reading : {0ull, 1ull, 1700000000ull}) {
        SCOPED_TRACE(reading);
        Rng rng(1);
        std::set<double> seen;
        for (int i = 0; i < 20000; ++i) {
            rng.reseed(reading);
            ASSERT_TRUE(seen.insert(rng.draw()).second) << "draw " << i << " repeated";
        }
    }
}

TEST(SceneRng, ReseedMixesTheClockIntoTheStateInsteadOfRestarting) {
    Rng a(1), b(2);
    a.reseed(77);
    b.reseed(77);
    EXPECT_NE(a.draw(), b.draw()) << "a re-seed must keep what the state held before";
    Rng c(1), d(1);
    c.reseed(77);
    d.reseed(78);
    EXPECT_NE(c.draw(), d.draw()) << "the reading must matter";
}

TEST(SceneRng, ScriptedDrawsComeFirstAndTheTraceShowsReseeds) {
    Rng rng(5);
    Rng plain(5);
    std::string trace;
    rng.set_trace(&trace);
    rng.script({0.25, 0.75});
    rng.reseed(3);
    plain.reseed(3);
    EXPECT_EQ(rng.draw(), 0.25);
    EXPECT_EQ(rng.draw(), 0.75);
    EXPECT_EQ(rng.draw(), plain.draw()) << "the generator resumes where it stood";
    EXPECT_EQ(trace, "RDDD");
}

}  // namespace
}  // namespace pomu
