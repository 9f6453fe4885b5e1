// Spawning: the values an idle slot gets for given draws, which draws are
// preceded by a re-seed, and which slots are left alone.
#include <gtest/gtest.h>

#include "scene_test_support.h"

namespace pomu {
namespace {

using testing::FakePlatform;

struct SpawnCase {
    const char* name;
    std::int16_t scr_w, scr_h, bear_count, slot;
    // Listed in the order in which spawning takes them, since the test hands them to the script in
    // this order.
    double r_speed, r_lane, r_side, r_lead_in, r_delay;
    // The expected results fit these sums: speed is 5 plus the whole part of 7 times its draw, so
    // 0.5 gives 8, and step is the whole part of 5 times the delay draw, so 0.19 gives 0 and 0.2
    // gives 1.
    std::int16_t x, y, dir, step, speed;
};

TEST(SceneSpawn, ValuesForGivenDraws) {
    const SpawnCase cases[] = {
        {"one bear: the lane is the whole height", 800, 600, 1, 0, 0.0, 0.5, 0.0, 0.0, 0.2, -85, 270, 1, 1, 5},
        {"lane 0 lifted to -30", 800, 600, 5, 0, 0.0, 0.0, 0.0, 0.0, 0.2, -85, -30, 1, 1, 5},
        {"768 / 10, lane 3, first row", 1024, 768, 10, 3, 0.0, 0.5 / 76.8, 0.0, 0.0, 0.2, -85, 200, 1, 1, 5},
        {"768 / 10, lane 3, last row", 1024, 768, 10, 3, 0.0, 76.5 / 76.8, 0.0, 0.0, 0.2, -85, 276, 1, 1, 5},
        {"1050 / 4, lane 1, 232.5 ties down to 232", 1680, 1050, 4, 1, 0.0, 0.5 / 262.5, 0.0, 0.0, 0.2, -85, 232, 1,
         1, 5},
        {"1050 / 4, lane 1, 233.5 ties up to 234", 1680, 1050, 4, 1, 0.0, 1.5 / 262.5, 0.0, 0.0, 0.2, -85, 234, 1, 1,
         5},
        {"width 1024, from the left, no lead-in", 1024, 768, 1, 0, 0.0, 0.0, 0.49, 0.0, 0.2, -85, -30, 1, 1, 5},
        {"width 1024, from the left, longest lead-in", 1024, 768, 1, 0, 0.0, 0.0, 0.0, 0.999999, 0.2, -426, -30, 1, 1,
         5},
        {"width 1024, from the right, no lead-in", 1024, 768, 1, 0, 0.0, 0.0, 0.5, 0.0, 0.2, 1109, -30, 2, 1, 5},
        {"width 1024, from the right, longest lead-in", 1024, 768, 1, 0, 0.0, 0.0, 0.999, 0.999999, 0.2, 1450, -30, 2,
         1, 5},
        {"width 1000, lead-in 166.67 floored", 1000, 768, 1, 0, 0.0, 0.0, 0.0, 0.5, 0.2, -251, -30, 1, 1, 5},
        {"fastest speed", 1024, 768, 1, 0, 0.999999, 0.0, 0.0, 0.0, 0.2, -85, -30, 1, 1, 11},
        {"middle speed", 1024, 768, 1, 0, 0.5, 0.0, 0.0, 0.0, 0.2, -85, -30, 1, 1, 8},
        {"start delay 0 keeps the slot idle", 1024, 768, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.19, -85, -30, 1, 0, 5},
        {"start delay 2", 1024, 768, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.5, -85, -30, 1, 2, 5},
        {"start delay 4", 1024, 768, 1, 0, 0.0, 0.0, 0.0, 0.0, 0.999, -85, -30, 1, 4, 5},
    };
    for (const SpawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        Module1 m;
        FakePlatform p;
        m.area.scr_w = c.scr_w;
        m.area.scr_h = c.scr_h;
        m.options.bear_count = c.bear_count;
        // Every other slot in use is in play, so only c.slot is spawned.
        for (std::int16_t i = 0; i < c.bear_count; ++i) m.bears[static_cast<std::size_t>(i)].step = 3;
        BearState& b = m.bears[static_cast<std::size_t>(c.slot)];
        // Only step 0 matters to spawning, as it marks the slot idle. The other values differ from
        // every expected result, so a field that spawning failed to write would show up.
        b = BearState{111, 222, 7, 0, 9, 99, 5};
        std::string trace;
        m.rng.set_trace(&trace);
        m.rng.script({c.r_speed, c.r_lane, c.r_side, c.r_lead_in, c.r_delay});
        spawn_bears(m, p);
        EXPECT_EQ(b.x, c.x);
        EXPECT_EQ(b.y, c.y);
        EXPECT_EQ(b.dir, c.dir);
        EXPECT_EQ(b.step, c.step);
        EXPECT_EQ(b.speed, c.speed);
        EXPECT_EQ(b.fall, 0);
        EXPECT_EQ(b.pause, 1);
        // Speed, lane, side (no re-seed of its own), start, delay.
        EXPECT_EQ(trace, "RDRDDRDRD");
    }
}

// Slots 0 and 2 are idle and slot 1 is in play, so the second group of five scripted draws must go
// to slot 2.
TEST(SceneSpawn, SlotsInPlayAreLeftAloneAndIdleOnesSpawnedInOrder) {
    Module1 m;
    FakePlatform p;
    m.area.scr_w = 1024;
    m.area.scr_h = 768;
    m.options.bear_count = 3;
    // The values are far out of range on purpose: spawning must go by step alone and neither
    // correct nor replace a bear in play.
    const BearState odd{5000, -300, 9, 8, 40, 2, 22};  // whatever its other fields hold
    m.bears[1] = odd;
    m.bears[3] = BearState{1, 2, 1, 0, 0, 5, 1};  // beyond bear_count: never touched
    std::string trace;
    m.rng.set_trace(&trace);
    // Slot 0 from the left, slot 2 from the right.
    m.rng.script({0.0, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.9, 0.0, 0.5});
    spawn_bears(m, p);
    EXPECT_EQ(m.bears[1], odd);
    EXPECT_EQ(m.bears[3], (BearState{1, 2, 1, 0, 0, 5, 1}));
    EXPECT_EQ(m.bears[0].dir, 1);
    EXPECT_EQ(m.bears[2].dir, 2);
    // The lane draw is 0, so the bear stands at the top of its lane: 256 * 2 - 30 = 482.
    EXPECT_EQ(m.bears[2].y, static_cast<std::int16_t>(768.0 / 3 * 2 - 30));
    // One group of nine characters for each idle slot; slot 1 adds neither a re-seed nor a draw.
    EXPECT_EQ(trace, "RDRDDRDRDRDRDDRDRD");
}

// A delay draw of 0.1 leaves step at 0 although the other fields are already written. The next
// call finds the slot idle again and takes five new draws rather than keeping the earlier
// position.
TEST(SceneSpawn, ASlotLeftIdleIsDrawnAfreshAtTheNextCall) {
    Module1 m;
    FakePlatform p;
    m.area.scr_w = 1024;
    m.area.scr_h = 768;
    m.options.bear_count = 1;
    m.rng.script({0.0, 0.0, 0.0, 0.0, 0.1, 0.9, 0.5, 0.9, 0.5, 0.3});
    spawn_bears(m, p);
    EXPECT_EQ(m.bears[0].step, 0);
    EXPECT_EQ(m.bears[0].x, -85);
    spawn_bears(m, p);
    // The lead-in is the whole part of 0.5 * 1024 / 3, which is 170; y is 384 - 30, and the speed
    // draw 0.9 gives 5 + 6.
    EXPECT_EQ(m.bears[0], (BearState{1024 + 85 + 170, 354, 2, 1, 0, 11, 1}));
}

TEST(SceneSpawn, BearCountOutsideTheTable) {
    struct Case {
        const char* name;
        std::int16_t bear_count;
        // Counts trace characters, re-seeds included, so one spawned slot makes nine: four
        // re-seeds and five draws.
        std::size_t draws;
    };
    const Case cases[] = {{"zero bears: nothing, no lane height computed", 0, 0},
                          {"negative count: nothing", -4, 0},
                          {"more than the table holds: the 16 slots only", 40, 16 * 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module1 m;
        FakePlatform p;
        m.area.scr_w = 640;
        m.area.scr_h = 480;
        m.options.bear_count = c.bear_count;
        std::string trace;
        m.rng.set_trace(&trace);
        // The draws are not scripted, because the trace length does not depend on their values: a
        // slot that stays idle after its delay draw has used all nine characters too.
        spawn_bears(m, p);
        EXPECT_EQ(trace.size(), c.draws);
    }
}

}  // namespace
}  // namespace pomu
