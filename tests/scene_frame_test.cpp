// The per-tick state machine: walking cycle, falls, pauses, the trigger zone,
// exits, idle slots and when shadows show. Each bear is drawn with sheets
// whose cells are solid blocks of one colour per frame, so the picture tells
// which frame a tick drew.
#include <gtest/gtest.h>

#include <vector>

#include "scene_test_support.h"

namespace pomu {
namespace {

using testing::FakePlatform;
using testing::frame_colour;

// A scene that tests drive one tick at a time. Shadows and falls start switched off, so a test
// turns on only what it examines; the random numbers are scripted where an outcome depends on
// them, and the trace shows how many a tick used.
struct Rig {
    Module1 m;
    FakePlatform p;
    std::string trace;

    explicit Rig(std::int16_t w = 1000, std::int16_t h = 300) {
        testing::set_area(m, w, h);  // zone 200 .. 800 at width 1000
        testing::solid_sheets(m.scene);
        m.options.bear_count = 1;
        m.options.kage_mode = 0;
        m.options.falls_enabled = 0;
        m.options.fall_rarity = 50;
        m.rng.set_trace(&trace);
    }
    BearState& bear(std::size_t i = 0) { return m.bears[i]; }

    // One tick; the frame seen at the bear's anchor column afterwards (-1
    // when that column is off the picture or shows no frame).
    int tick(std::size_t slot = 0) {
        // Cleared here so that the trace describes this tick only.
        trace.clear();
        render_frame(m, p);
        // The bear is read after the tick, at its new place. Column x belongs to the cell both
        // ways round, as its left edge facing right and its right edge mirrored, so one probe
        // serves both directions. Row y + 40 is near the middle of the 85 rows.
        const BearState& b = m.bears[slot];
        if (b.x < 0 || b.x >= m.area.scr_w) return -1;
        const Pixel seen = testing::pixel_of(m, b.x, b.y + 40);
        for (int f = 0; f < 12; ++f)
            if (seen == frame_colour(f)) return f;
        return -1;
    }
};

// Expands runs {count, value} into one value a tick.
std::vector<int> runs(std::initializer_list<std::pair<int, int>> list) {
    // For example, {{2, 5}, {3, 0}} becomes 5, 5, 0, 0, 0.
    std::vector<int> out;
    for (auto [count, value] : list) out.insert(out.end(), static_cast<std::size_t>(count), value);
    return out;
}

// The runs add up to 40 ticks, and index 0 is the tick on which the fall is triggered. The last 16
// entries are the same as the last 16 of the pause.
const std::vector<int> kFallFrames =
    runs({{1, 5}, {12, 6}, {1, 7}, {1, 8}, {5, 0}, {3, 10}, {1, 0}, {4, 9}, {4, 11}, {4, 9}, {4, 0}});
// 5 + 4 + 4 + 4 + 4 = 21 ticks, again counted from the triggering one.
const std::vector<int> kPauseFrames = runs({{5, 0}, {4, 9}, {4, 11}, {4, 9}, {4, 0}});

TEST(SceneFrame, WalkingCycleFramesAndMoves) {
    for (std::int16_t dir : {1, 2}) {
        SCOPED_TRACE(dir == 1 ? "walking right" : "walking left, mirrored");
        Rig r;
        // The bear passes step 2 inside the trigger zone on the second tick. A pause of 0 makes it
        // ineligible for both triggers, which keeps the walk undisturbed and the trace at one
        // draw.
        r.bear() = BearState{500, 20, dir, 1, 0, 7, 0};
        // The frame follows from the step before the tick, while want_steps holds the step after
        // it. Steps 1 to 8 therefore show 0, 3, 2, 3, 0, 4, 1, 4, and the ninth tick starts over
        // at step 1.
        const int want_frames[] = {0, 3, 2, 3, 0, 4, 1, 4, 0, 3};
        const int want_steps[] = {2, 3, 4, 5, 6, 7, 8, 1, 2, 3};
        for (int t = 0; t < 10; ++t) {
            SCOPED_TRACE(t + 1);
            EXPECT_EQ(r.tick(), want_frames[t]);
            EXPECT_EQ(r.bear().step, want_steps[t]);
            EXPECT_EQ(r.bear().x, dir == 1 ? 500 + 7 * (t + 1) : 500 - 7 * (t + 1));
            EXPECT_EQ(r.trace, "RD") << "a walking tick draws one number, in draw_bear";
        }
    }
}

TEST(SceneFrame, FallOfFortyTicksWithItsShiftsAndFrames) {
    for (std::int16_t dir : {1, 2}) {
        SCOPED_TRACE(dir == 1 ? "walking right" : "walking left");
        Rig r;
        r.m.options.falls_enabled = 1;
        r.m.options.fall_rarity = 2;
        r.bear() = BearState{400, 20, dir, 2, 0, 6, 1};
        r.m.rng.script({0.5});  // floor(0.5 x 2) = 1: the fall starts
        const int sign = dir == 1 ? 1 : -1;
        for (int t = 1; t <= 40; ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(r.tick(), kFallFrames[static_cast<std::size_t>(t - 1)]);
            // The fall slides 40, 40 and then 10 pixels in the walking direction and stays put
            // from tick 3 on: 440, 480, 490 for a bear facing right.
            const int shifted = t == 1 ? 40 : t == 2 ? 80 : 90;
            EXPECT_EQ(r.bear().x, 400 + sign * shifted);
            // The step is held at 2, the trigger step, for the whole fall, yet the trace shows no
            // further trigger being drawn. It jumps to 6 only on the last tick, together with the
            // new speed 13 and the cleared fall count.
            EXPECT_EQ(r.bear().step, t == 40 ? 6 : 2);
            EXPECT_EQ(r.bear().fall, t == 40 ? 0 : t + 1);
            EXPECT_EQ(r.bear().speed, t == 40 ? 13 : 6);
            // Still 1: a fall does not use up the bear's chance to pause later.
            EXPECT_EQ(r.bear().pause, 1);
            // The first tick: fall trigger, then draw_bear; no pause trigger.
            EXPECT_EQ(r.trace, t == 1 ? "RDRD" : "RD");
        }
        // Step 6 shows frame 4, and this tick already moves by the new speed: 490 + 13 = 503
        // facing right.
        EXPECT_EQ(r.tick(), 4) << "walks on from step 6";
        EXPECT_EQ(r.bear().x, 400 + sign * (90 + 13));
    }
}

TEST(SceneFrame, PauseOfTwentyOneTicks) {
    Rig r;
    r.bear() = BearState{400, 20, 1, 2, 0, 11, 1};
    // Falls are disabled in this rig, so the first number drawn belongs to the pause trigger.
    // 0.0075 x 200 = 1.5, which floors to 1.
    r.m.rng.script({0.0075});  // floor(0.0075 x 200) = 1: the pause starts
    for (int t = 1; t <= 21; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(r.tick(), kPauseFrames[static_cast<std::size_t>(t - 1)]);
        EXPECT_EQ(r.bear().x, 400);
        EXPECT_EQ(r.bear().step, t == 21 ? 6 : 2);
        // The count goes from 1 to 3 on the triggering tick and reaches 22 on tick 20. Tick 21
        // sets it to 0, which bars the bear from both triggers afterwards.
        EXPECT_EQ(r.bear().pause, t == 21 ? 0 : t + 2);
        EXPECT_EQ(r.bear().speed, t == 21 ? 8 : 11);
        EXPECT_EQ(r.trace, t == 1 ? "RDRD" : "RD");
    }
    EXPECT_EQ(r.tick(), 4);
    EXPECT_EQ(r.bear().x, 408) << "walks on at speed 8";
}

TEST(SceneFrame, PauseInterruptedByAFallSpansSixtyOneTicks) {
    Rig r;
    r.m.options.falls_enabled = 1;
    r.m.options.fall_rarity = 2;
    r.bear() = BearState{400, 20, 1, 2, 0, 6, 1};
    // Tick 1: no fall (0), pause (0.0075), draw. Ticks 2 to 4: no fall, draw.
    // Tick 5: the fall (0.5), draw.
    r.m.rng.script({0.0, 0.0075, 0.9, 0.0, 0.9, 0.0, 0.9, 0.0, 0.9, 0.5});
    // Four pause ticks, the 40 of the fall, then the pause from its fifth entry on: 4 + 40 + 17 =
    // 61.
    std::vector<int> want = runs({{4, 0}});
    want.insert(want.end(), kFallFrames.begin(), kFallFrames.end());
    want.insert(want.end(), kPauseFrames.begin() + 4, kPauseFrames.end());
    ASSERT_EQ(want.size(), 61u);
    for (int t = 1; t <= 61; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(r.tick(), want[static_cast<std::size_t>(t - 1)]);
        if (t >= 5 && t <= 44) {
            // The count was 3 after tick 1 and 6 after tick 4, so the pause resumes at its fifth
            // tick when the fall is over.
            EXPECT_EQ(r.bear().pause, 6) << "the pause count stands still during the fall";
        }
        if (t < 61) {
            EXPECT_NE(r.bear().pause, 0);
        }
    }
    EXPECT_EQ(r.bear().pause, 0);
    EXPECT_EQ(r.bear().fall, 0);
    EXPECT_EQ(r.bear().step, 6);
    EXPECT_EQ(r.bear().speed, 8) << "the pause's end replaces the fall's 13";
    // Only the fall moved the bear: 400 + 40 + 40 + 10.
    EXPECT_EQ(r.bear().x, 490);
}

// One bear placed for a single tick, with the number of random draws expected from it. Each
// trigger tried adds one RD before the RD of draw_bear, so RD means none, RDRD one and RDRDRD
// both; the string does not tell which one was tried.
struct TriggerCase {
    const char* name;
    std::int16_t x, step, speed, pause, fall_min_speed, falls_enabled;
    const char* trace;  // R re-seed, D draw: triggers first, then draw_bear's
    std::int16_t scr_w = 1000;  // zone 200 .. 800
};

TEST(SceneFrame, TriggersOnlyStrictlyInsideTheZoneAndOnlyWhenEligible) {
    // The rows come in neighbouring pairs around each limit: 200 and 201, 800 and 799, speed 12
    // and 11, speed equal to fall_min_speed and one above it. Both zone edges are exclusive, and
    // so are both speed limits of the fall.
    const TriggerCase cases[] = {
        {.name = "at zone_left: no trigger", .x = 200, .step = 2, .speed = 6, .pause = 1, .fall_min_speed = 5,
         .falls_enabled = 1, .trace = "RD"},
        {.name = "one inside zone_left: both triggers", .x = 201, .step = 2, .speed = 6, .pause = 1,
         .fall_min_speed = 5, .falls_enabled = 1, .trace = "RDRDRD"},
        {.name = "at zone_right: no trigger", .x = 800, .step = 2, .speed = 6, .pause = 1, .fall_min_speed = 5,
         .falls_enabled = 1, .trace = "RD"},
        {.name = "one inside zone_right: both triggers", .x = 799, .step = 2, .speed = 6, .pause = 1,
         .fall_min_speed = 5, .falls_enabled = 1, .trace = "RDRDRD"},
        {.name = "zone_left rounded up (1023 / 5 = 204.6): 205 is at its edge", .x = 205, .step = 2, .speed = 6,
         .pause = 1, .fall_min_speed = 5, .falls_enabled = 1, .trace = "RD", .scr_w = 1023},
        {.name = "zone_left rounded up: 206 is inside", .x = 206, .step = 2, .speed = 6, .pause = 1,
         .fall_min_speed = 5, .falls_enabled = 1, .trace = "RDRDRD", .scr_w = 1023},
        {.name = "step 3: no trigger", .x = 500, .step = 3, .speed = 6, .pause = 1, .fall_min_speed = 5,
         .falls_enabled = 1, .trace = "RD"},
        {.name = "speed 12: pause trigger only", .x = 500, .step = 2, .speed = 12, .pause = 1, .fall_min_speed = 5,
         .falls_enabled = 1, .trace = "RDRD"},
        {.name = "speed 11: both", .x = 500, .step = 2, .speed = 11, .pause = 1, .fall_min_speed = 5,
         .falls_enabled = 1, .trace = "RDRDRD"},
        {.name = "speed at fall_min_speed: pause trigger only", .x = 500, .step = 2, .speed = 8, .pause = 1,
         .fall_min_speed = 8, .falls_enabled = 1, .trace = "RDRD"},
        {.name = "speed above fall_min_speed: both", .x = 500, .step = 2, .speed = 9, .pause = 1,
         .fall_min_speed = 8, .falls_enabled = 1, .trace = "RDRDRD"},
        {.name = "falls disabled: pause trigger only", .x = 500, .step = 2, .speed = 6, .pause = 1,
         .fall_min_speed = 5, .falls_enabled = 0, .trace = "RDRD"},
        {.name = "already paused: neither", .x = 500, .step = 2, .speed = 6, .pause = 0, .fall_min_speed = 5,
         .falls_enabled = 1, .trace = "RD"},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(c.scr_w);
        r.m.options.falls_enabled = c.falls_enabled;
        r.m.options.fall_rarity = 1000;
        r.m.area.fall_min_speed = c.fall_min_speed;
        r.bear() = BearState{c.x, 20, 1, c.step, 0, c.speed, c.pause};
        // 0.9 x 1000 = 900 for the fall and 0.9 x 200 = 180 for the pause. Neither floors to 1, so
        // the trace shows eligibility alone, without the effects of a trigger that fired.
        r.m.rng.script({0.9, 0.9, 0.9});  // nothing fires
        r.tick();
        EXPECT_EQ(r.trace, c.trace);
        EXPECT_EQ(r.bear().fall, 0);
        EXPECT_EQ(r.bear().pause, c.pause);
    }
}

TEST(SceneFrame, FallOdds) {
    struct Case {
        const char* name;
        std::int16_t fall_rarity;
        double r;
        bool falls;
    };
    // A fall needs floor(r x rarity) to be exactly 1. 0.49 x 2 = 0.98 gives 0 and 0.04 x 50 = 2
    // overshoots, so both miss. With rarity 1 or 0 the product stays below 1 for an r below 1.
    const Case cases[] = {
        {"rarity 2, r 0.5: falls", 2, 0.5, true},   {"rarity 2, r 0.49: does not", 2, 0.49, false},
        {"rarity 1 never falls", 1, 0.999, false},  {"rarity 0 never falls", 0, 0.999, false},
        {"rarity 50, r 1/50: falls", 50, 0.02, true}, {"rarity 50, r 2/50: does not", 50, 0.04, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.m.options.falls_enabled = 1;
        r.m.options.fall_rarity = c.fall_rarity;
        r.bear() = BearState{500, 20, 1, 2, 0, 6, 1};
        // When no fall starts, the second number goes to the pause trigger, and 0.9 x 200 = 180
        // keeps that from firing too.
        r.m.rng.script({c.r, 0.9, 0.9});
        r.tick();
        // A fall that starts on this tick has already counted on to 2 by its end.
        EXPECT_EQ(r.bear().fall, c.falls ? 2 : 0);
        EXPECT_EQ(r.bear().pause, 1);
    }
}

// A bear near an edge before the tick, and where it must be afterwards. idle_after stands for step
// 0, the mark of a slot that is not in use.
struct ExitCase {
    const char* name;
    std::int16_t dir, x, speed, x_after;
    bool idle_after;
    std::int16_t scr_w = 1000;
};

TEST(SceneFrame, ExitsAreTestedAfterTheMoveAndTheDraw) {
    // The two edges are not symmetric. A bear facing right is out once x has passed scr_w - 1,
    // where its cell starts beyond the picture. A mirrored one already shows nothing at x = -1 but
    // stays in use until x reaches -85.
    const ExitCase cases[] = {
        {.name = "right, scr_w - 1 at speed 5", .dir = 1, .x = 999, .speed = 5, .x_after = 1004, .idle_after = true},
        {.name = "right, scr_w - 6 at speed 5 reaches scr_w - 1", .dir = 1, .x = 994, .speed = 5, .x_after = 999,
         .idle_after = false},
        {.name = "left, -80 at speed 5 reaches -85", .dir = 2, .x = -80, .speed = 5, .x_after = -85,
         .idle_after = true},
        {.name = "left, -79 at speed 5 reaches -84", .dir = 2, .x = -79, .speed = 5, .x_after = -84,
         .idle_after = false},
        {.name = "left, 3 at speed 5: below 0 is not yet out", .dir = 2, .x = 3, .speed = 5, .x_after = -2,
         .idle_after = false},
        // The widest drawing area: the step past the last 16-bit column stops
        // at 32767 and the bear leaves, instead of reappearing at -32765.
        {.name = "right, 32760 at speed 11 on the widest area", .dir = 1, .x = 32760, .speed = 11, .x_after = 32767,
         .idle_after = true, .scr_w = 32767},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(c.scr_w, 120);
        // Step 3 draws no trigger, so the only number expected in the trace is draw_bear's, even
        // on the tick on which the bear leaves.
        r.bear() = BearState{c.x, 20, c.dir, 3, 0, c.speed, 0};
        r.tick();
        EXPECT_EQ(r.bear().x, c.x_after);
        EXPECT_EQ(r.bear().step == 0, c.idle_after);
        EXPECT_EQ(r.trace, "RD") << "drawn once more at the new place";
    }
}

TEST(SceneFrame, IdleSlotIsNotMovedDrawnOrDrawnAtRandom) {
    Rig r;
    r.m.options.bear_count = 2;
    // Place and speed are ordinary values, so only the step of 0 can keep this bear from being
    // moved and drawn.
    const BearState idle{300, 20, 1, 0, 0, 7, 1};
    r.bear(0) = idle;
    r.bear(1) = BearState{600, 150, 1, 1, 0, 5, 0};
    r.tick(1);
    EXPECT_EQ(r.bear(0), idle);
    EXPECT_EQ(r.trace, "RD") << "only slot 1 draws";
    // Column 310, row 60 lies inside the cell the idle bear would fill, 300 to 384 by 20 to 104.
    // It is black because mode 0 has no desktop behind the bears.
    EXPECT_EQ(testing::pixel_of(r.m, 310, 60), kBlack);
}

TEST(SceneFrame, LaterSlotsCoverEarlierOnes) {
    Rig r;
    r.m.options.bear_count = 2;
    r.bear(0) = BearState{300, 20, 1, 1, 0, 5, 0};   // frame 0
    r.bear(1) = BearState{330, 40, 1, 3, 0, 5, 0};   // frame 2, overlapping
    r.tick();
    // After the move the cells start at (305, 20) and (335, 40). (340, 50) lies in both and must
    // show the later slot, while (310, 50) lies in the first alone.
    EXPECT_EQ(testing::pixel_of(r.m, 340, 50), frame_colour(2));
    EXPECT_EQ(testing::pixel_of(r.m, 310, 50), frame_colour(0));
}

TEST(SceneFrame, ShadowsShowFromTheNextTickOnUnderTheBears) {
    Rig r(400, 200);
    // The figure fills only columns 10 to 29 of each cell, so a move of 5 uncovers a strip 5
    // columns wide in which the old shadow can be seen.
    testing::strip_sheets(r.m.scene, 10, 29);
    r.m.options.kage_mode = 3;
    const Surface desktop = testing::patterned(400, 200);
    r.m.scene.scr_bkg = desktop;
    // Pause 0 rules out a pause on the second tick, when the bear is at step 2 and inside the
    // zone.
    r.bear() = BearState{100, 10, 1, 1, 0, 5, 0};
    r.tick();  // drawn at 105: figure columns 115 .. 134, shadow stamped there
    // The stamp reaches the background within the same tick, but the picture shows it only when
    // that area is next restored from the background.
    EXPECT_EQ(r.m.scene.scr_bkg.at(115, 20), kBlack);
    EXPECT_EQ(testing::pixel_of(r.m, 115, 20), frame_colour(0)) << "the bear covers its own new shadow";
    EXPECT_EQ(testing::pixel_of(r.m, 114, 20), desktop.at(114, 20));
    r.tick();  // drawn at 110: figure columns 120 .. 139
    // Columns 115 to 119 are what the figure left behind when it moved from 115 to 120.
    EXPECT_EQ(testing::pixel_of(r.m, 115, 20), kBlack) << "last tick's shadow shows now";
    EXPECT_EQ(testing::pixel_of(r.m, 119, 20), kBlack);
    EXPECT_EQ(testing::pixel_of(r.m, 120, 20), frame_colour(3));
    EXPECT_EQ(testing::pixel_of(r.m, 114, 20), desktop.at(114, 20));
}

// In mode 3 a pausing bear stamps each pause frame's silhouette at one place:
// afterwards the background is black wherever any of them was black.
TEST(SceneFrame, PausingBearInMode3LeavesTheUnionOfItsSilhouettes) {
    Rig r(400, 200);
    testing::blob_sheets(r.m.scene);
    r.m.options.kage_mode = 3;
    const Surface desktop = testing::patterned(400, 200);
    r.m.scene.scr_bkg = desktop;
    r.bear() = BearState{150, 30, 2, 2, 0, 11, 1};
    // With falls off, this starts the pause on the first tick, so the bear stays at x = 150 for
    // all 21 ticks.
    r.m.rng.script({0.0075});
    for (int t = 0; t < 21; ++t) r.tick();
    // Had the pause not run to its end, some silhouettes could be missing and the comparison below
    // would mean little.
    ASSERT_EQ(r.bear().pause, 0);
    for (int row = 0; row < 85; ++row)
        for (int j = 0; j < 85; ++j) {
            bool black = false;
            // These are the frames that occur in kPauseFrames. Stamping only ever turns pixels
            // black, so neither their order nor how often each is repeated matters.
            for (int f : {0, 9, 11}) black = black || r.m.scene.pat0.at(f * 85 + j, row) == kBlack;
            const Pixel want = black ? kBlack : desktop.at(150 - j, 30 + row);
            ASSERT_EQ(r.m.scene.scr_bkg.at(150 - j, 30 + row), want) << j << "," << row;
        }
}

TEST(SceneFrame, InitSceneCapturesOnlyForDesktopModes) {
    for (std::int16_t kage : {0, 1, 2, 3}) {
        SCOPED_TRACE(kage);
        Rig r(320, 200);
        r.m.options.kage_mode = kage;
        r.m.options.bear_count = 3;
        r.p.desktop = testing::patterned(320, 200);
        // A recognisable state in every slot: a respawned slot loses its pause of 4, and an
        // untouched one still compares equal to the whole value.
        for (auto& b : r.m.bears) b = BearState{77, 77, 1, 5, 3, 9, 4};
        init_scene(r.m, r.p);
        EXPECT_EQ(r.p.calls_starting("capture_desktop").size(), kage == 0 ? 0u : 1u);
        // In mode 0 the list of calls is empty, so its first entry may be read only for the other
        // modes.
        if (kage != 0) {
            EXPECT_EQ(r.p.calls_starting("capture_desktop")[0], "capture_desktop 0,0");
        }
        EXPECT_EQ(r.p.present_count, 1);
        ASSERT_EQ(r.p.presented_rects.size(), 1u);
        EXPECT_EQ(r.p.presented_rects[0], (Rect{0, 0, 320, 200})) << "the first picture is shown whole";
        // With bear_count 3 the slots in use are 0 to 2, which makes slot 3 the first that must be
        // left alone.
        EXPECT_EQ(r.m.bears[3], (BearState{77, 77, 1, 5, 3, 9, 4})) << "slots beyond bear_count untouched";
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r.m.bears[i].pause, 1) << "every slot in use respawned";
    }
}

}  // namespace
}  // namespace pomu
